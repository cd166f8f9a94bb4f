// inkveil-gui: the window that applies one watermark operation to a list of documents.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <thread>

#include "app/application_title.h"
#include "app/dialog_provider.h"
#include "app/main_window.h"
#include "app/qt_translations.h"
#include "app/single_instance.h"
#include "engine/text/text_measure.h"
#include "libreoffice/doc_route.h"

#ifdef INKVEIL_MIMALLOC
#include <mimalloc.h>

#include "platform/memory.h"
#endif
#ifdef _WIN32
#include <QSettings>

#include "app/document_engines.h"
#include "platform/registry.h"
#include "winword/word_com.h"
#endif

int main(int argc, char* argv[]) {
#ifdef INKVEIL_MIMALLOC
    // A run's worker done with its documents hands its heap's pages back at once.
    inkveil::platform::SetFreedMemoryRelease([] { mi_collect(true); });
#endif
    QApplication application(argc, argv);
    QApplication::setOrganizationName(inkveil::app::kApplicationTitle);
    QApplication::setApplicationName(inkveil::app::kApplicationTitle);
    // Qt's dialogs and buttons speak the user's language, like the window.
    const auto qtTexts = inkveil::app::LoadQtTranslations(QLocale::system());
    if (qtTexts) {
        QApplication::installTranslator(qtTexts.get());
    }

    // The files and folders named on the command line, as full paths.
    QStringList paths;
    for (const QString& argument : QApplication::arguments().mid(1)) {
        paths << QDir::toNativeSeparators(QFileInfo(argument).absoluteFilePath());
    }
    inkveil::app::SingleInstance instance(inkveil::app::DefaultInstanceLockPath());
    if (!instance.IsOnlyCopy()) {
        // The running copy takes them and comes to the front.
        instance.HandOver(paths);
        return 0;
    }
    // The built-in engine, with LibreOffice converting .doc documents for it where it is found.
    const std::string soffice = inkveil::libreoffice::FindSoffice();
    std::unique_ptr<inkveil::word::ApplicationFactory> factory =
        inkveil::libreoffice::MakeDocRouteFactory({soffice, false});
    const auto docxFromDoc = inkveil::libreoffice::MakeDocRouteFactory({soffice, true});
    inkveil::app::QtDialogProvider dialogs;
    inkveil::app::WindowOptions options;
    // The built-in engine's instances work side by side, one document each.
    options.Jobs = std::max(1u, std::thread::hardware_concurrency());
#ifdef _WIN32
    // On Windows a .doc goes to Word or WPS where one is installed (both register
    // "Word.Application"), else to LibreOffice; with neither the user is told once that .doc
    // documents need one. A word processor is driven by one instance at a time, so a run that
    // may reach one goes document by document.
    if (inkveil::platform::LocalMachineKeyExists("SOFTWARE\\Classes\\Word.Application\\CLSID")) {
        factory = inkveil::app::MakeDocumentEngines(std::move(factory),
                                                    inkveil::winword::MakeWordComFactory,
                                                    inkveil::app::IsLegacyDocument);
        options.Jobs = 1;
    } else if (soffice.empty()) {
        QSettings settings(QSettings::UserScope, inkveil::app::kApplicationTitle,
                           inkveil::app::kApplicationTitle);
        inkveil::app::NoticeLegacyDocumentsOnce(settings, dialogs, nullptr);
    }
#endif
    options.DocxFromDocFactory = docxFromDoc.get();
    // The preview sizes WordArt from the engine's own measure of the text.
    options.MeasureText = [](const QString& text, const QString& family) {
        const auto extent = inkveil::engine::MeasureText(text.toStdString(), family.toStdString(),
                                                         1.0, false, false);
        return QSizeF(extent.Width, 1.0);
    };
    inkveil::app::MainWindow window(*factory, dialogs, options);
    if (!window.StartUp()) {
        return 1;
    }
    window.show();
    instance.Listen();
    QObject::connect(&instance, &inkveil::app::SingleInstance::handedOver, &window,
                     &inkveil::app::MainWindow::TakeHandedOverFiles);
    if (!paths.isEmpty()) {
        window.TakeHandedOverFiles(paths);
    }
    return QApplication::exec();
}
