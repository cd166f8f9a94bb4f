// inkveil-gui: the window that applies one watermark operation to a list of documents.
#include <QApplication>
#include <algorithm>
#include <thread>

#include "app/application_title.h"
#include "app/dialog_provider.h"
#include "app/frm_main.h"
#include "app/qt_translations.h"
#include "app/single_instance.h"
#include "engine/builtin_engine.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(inkveil::app::kApplicationTitle);
    QApplication::setApplicationName(inkveil::app::kApplicationTitle);
    // Qt's dialogs and buttons speak the user's language, like the window.
    const auto qtTexts = inkveil::app::LoadQtTranslations(QLocale::system());
    if (qtTexts) {
        QApplication::installTranslator(qtTexts.get());
    }

    inkveil::app::SingleInstance instance(inkveil::app::DefaultInstanceLockPath());
    if (!instance.IsOnlyCopy()) {
        return 0;
    }
    const auto factory = inkveil::engine::MakeBuiltinEngineFactory();
    inkveil::app::QtDialogProvider dialogs;
    inkveil::app::WindowOptions options;
    // The built-in engine's instances work side by side, one document each.
    options.Jobs = std::max(1u, std::thread::hardware_concurrency());
    inkveil::app::frmMain window(*factory, dialogs, options);
    if (!window.StartUp()) {
        return 1;
    }
    window.show();
    return QApplication::exec();
}
