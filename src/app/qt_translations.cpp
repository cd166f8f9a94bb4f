/*
 * Looks in Qt's own translations folder first and beside the executable second, and gives the
 * caller ownership of the first translator that loads; the application object must exist by then
 * for its folder to be known.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

namespace inkveil::app {

std::unique_ptr<QTranslator> LoadQtTranslations(const QLocale& locale) {
    const QString folders[] = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
    };
    for (const QString& folder : folders) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            return translator;
        }
    }
    return nullptr;
}

}  // namespace inkveil::app
