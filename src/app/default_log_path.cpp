#include "app/default_log_path.h"

#include <QDir>
#include <QStandardPaths>

#include "batch/processing_log.h"

namespace inkveil::app {

QString DefaultDataFolder() {
    // The generic location plus our own name: the application's location would name Inkveil
    // twice, once as organisation and once as application.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Inkveil");
}

QString DefaultLogPath(const QString& dataFolder) {
    const QString folder = dataFolder.isEmpty() ? DefaultDataFolder() : dataFolder;
    QDir().mkpath(folder);
    return QDir::toNativeSeparators(
        QDir(folder).absoluteFilePath(QString::fromUtf8(kDefaultLogFileName)));
}

}  // namespace inkveil::app
