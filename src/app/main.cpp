// inkveil-gui: the window that applies one watermark operation to a list of documents.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <thread>

#include "app/application_title.h"
#include "app/dialog_provider.h"
#include "app/frm_main.h"
#include "app/qt_translations.h"
#include "app/single_instance.h"
#include "engine/builtin_engine.h"
#include "engine/text/text_measure.h"

#ifdef _WIN32
#include <QSettings>

#include "app/document_engines.h"
#include "platform/registry.h"
#include "winword/word_com.h"
#endif

namespace {

struct Engines {
    std::unique_ptr<inkveil::word::ApplicationFactory> Factory;
    bool WordProcessor = false;  // legacy .doc documents go to Word or WPS
};

// The built-in engine does the work; on Windows a .doc goes to Word or WPS where one is
// installed, and without one the user is told once that .doc documents need it.
Engines MakeEngines(inkveil::app::DialogProvider& dialogs) {
#ifdef _WIN32
    // Word and WPS both register the automation class "Word.Application" for every user.
    if (inkveil::platform::LocalMachineKeyExists("SOFTWARE\\Classes\\Word.Application\\CLSID")) {
        return {inkveil::app::MakeDocumentEngines(inkveil::engine::MakeBuiltinEngineFactory(),
                                                  inkveil::winword::MakeWordComFactory,
                                                  inkveil::app::IsLegacyDocument),
                true};
    }
    QSettings settings(QSettings::UserScope, inkveil::app::kApplicationTitle,
                       inkveil::app::kApplicationTitle);
    inkveil::app::NoticeLegacyDocumentsOnce(settings, dialogs, nullptr);
    return {inkveil::app::MakeDocumentEngines(inkveil::engine::MakeBuiltinEngineFactory(), {},
                                              inkveil::app::IsLegacyDocument),
            false};
#else
    (void)dialogs;
    return {inkveil::engine::MakeBuiltinEngineFactory(), false};
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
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
    inkveil::app::QtDialogProvider dialogs;
    const Engines engines = MakeEngines(dialogs);
    inkveil::app::WindowOptions options;
    // The built-in engine's instances work side by side, one document each; a word processor
    // is driven by one instance at a time, so a run that may reach one goes document by document.
    options.Jobs =
        engines.WordProcessor ? 1 : std::max(1u, std::thread::hardware_concurrency());
    // The preview sizes WordArt from the engine's own measure of the text.
    options.MeasureText = [](const QString& text, const QString& family) {
        const auto extent = inkveil::engine::MeasureText(text.toStdString(), family.toStdString(),
                                                         1.0, false, false);
        return QSizeF(extent.Width, 1.0);
    };
    inkveil::app::frmMain window(*engines.Factory, dialogs, options);
    if (!window.StartUp()) {
        return 1;
    }
    window.show();
    instance.Listen();
    QObject::connect(&instance, &inkveil::app::SingleInstance::handedOver, &window,
                     &inkveil::app::frmMain::TakeHandedOverFiles);
    if (!paths.isEmpty()) {
        window.TakeHandedOverFiles(paths);
    }
    return QApplication::exec();
}
