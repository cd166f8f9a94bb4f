#include "app/default_log_path.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace inkveil::app {

namespace {

const QString kLogFileName = QStringLiteral("Inkveil.log");

// Tried, not judged from permission bits: on Windows those do not tell a protected folder.
bool IsWritableFolder(const QString& folder) {
    QTemporaryFile probe(folder + QStringLiteral("/.inkveil-probe-XXXXXX"));
    return probe.open();
}

QString InFolder(const QString& folder) {
    return QDir::toNativeSeparators(QDir(folder).absoluteFilePath(kLogFileName));
}

}  // namespace

QString DefaultLogPath(const QString& applicationFolder) {
    if (IsWritableFolder(applicationFolder)) {
        return InFolder(applicationFolder);
    }
    // The generic location plus our own name: the application's location would name Inkveil
    // twice, once as organisation and once as application.
    const QString userFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/Inkveil");
    QDir().mkpath(userFolder);
    return InFolder(userFolder);
}

}  // namespace inkveil::app
