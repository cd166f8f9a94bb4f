// inkveil-gui: the window that applies one watermark operation to a list of documents.
#include <QApplication>

#include "app/application_title.h"
#include "app/dialog_provider.h"
#include "app/frm_main.h"
#include "app/single_instance.h"
#include "engine/builtin_engine.h"

#ifdef _WIN32
#include <QSettings>

#include "app/document_engines.h"
#include "platform/registry.h"
#include "winword/word_com.h"
#endif

namespace {

// The built-in engine does the work; on Windows a .doc goes to Word or WPS where one is
// installed, and without one the user is told once that .doc documents need it.
std::unique_ptr<inkveil::word::ApplicationFactory> MakeEngines(
    inkveil::app::DialogProvider& dialogs) {
#ifdef _WIN32
    // Word and WPS both register the automation class "Word.Application" for every user.
    if (inkveil::platform::LocalMachineKeyExists("SOFTWARE\\Classes\\Word.Application\\CLSID")) {
        return inkveil::app::MakeDocumentEngines(inkveil::engine::MakeBuiltinEngineFactory(),
                                                 inkveil::winword::MakeWordComFactory,
                                                 inkveil::app::IsLegacyDocument);
    }
    QSettings settings(QSettings::UserScope, inkveil::app::kApplicationTitle,
                       inkveil::app::kApplicationTitle);
    inkveil::app::NoticeLegacyDocumentsOnce(settings, dialogs, nullptr);
    return inkveil::app::MakeDocumentEngines(inkveil::engine::MakeBuiltinEngineFactory(), {},
                                             inkveil::app::IsLegacyDocument);
#else
    (void)dialogs;
    return inkveil::engine::MakeBuiltinEngineFactory();
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(inkveil::app::kApplicationTitle);
    QApplication::setApplicationName(inkveil::app::kApplicationTitle);

    inkveil::app::SingleInstance instance(inkveil::app::DefaultInstanceLockPath());
    if (!instance.IsOnlyCopy()) {
        return 0;
    }
    inkveil::app::QtDialogProvider dialogs;
    const auto factory = MakeEngines(dialogs);
    inkveil::app::frmMain window(*factory, dialogs);
    if (!window.StartUp()) {
        return 1;
    }
    window.show();
    return QApplication::exec();
}
