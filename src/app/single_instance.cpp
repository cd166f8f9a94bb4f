#include "app/single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace inkveil::app {

// A folder of the user's own on this machine: a lock in a home folder shared between machines
// could not tell a crashed copy on another machine from a running one.
QString DefaultInstanceLockPath() {
#ifdef Q_OS_WIN
    QString folder = QDir::tempPath();
#else
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
#endif
    return folder + QStringLiteral("/inkveil-gui.lock");
}

SingleInstance::SingleInstance(const QString& lockPath) : lock_(lockPath) {
    // A running copy never refreshes its lock, so age must not make it stale; only a holder
    // that no longer runs does.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::IsOnlyCopy() {
    return lock_.tryLock(0);
}

}  // namespace inkveil::app
