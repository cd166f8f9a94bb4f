#include "app/single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace inkveil::app {

QString DefaultInstanceLockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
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
