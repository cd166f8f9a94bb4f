// Renders the window, as it opens with the text watermark chosen, into a PNG file:
// inkveil_render_window FILE (run on the offscreen platform by docs/render-window.sh).
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdio>

#include "app/frm_main.h"
#include "fakes/recording_word.h"

namespace {

// The screenshot needs no answers from dialogs; none is shown.
class NoDialogs : public inkveil::app::DialogProvider {
  public:
    void Inform(QWidget*, const QString&) override {}
    bool Ask(QWidget*, const QString&) override { return false; }
    std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    QString ChooseFile(QWidget*, const inkveil::app::FileChoice&) override { return {}; }
    bool OpenFile(QWidget*, const QString&) override { return false; }
};

// A few documents, dropped onto the list as a file manager does.
void DropExampleDocuments(QAbstractScrollArea& list) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/user/文档/2024年度工作总结.docx")),
                  QUrl::fromLocalFile(QStringLiteral("/home/user/文档/项目计划书.doc")),
                  QUrl::fromLocalFile(QStringLiteral("/home/user/文档/合同/采购合同-0315.docx"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Inkveil"));
    QApplication::setApplicationName(QStringLiteral("Inkveil"));
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INFO_PAGE OUTPUT.png\n", argv[0]);
        return 2;
    }
    QTemporaryDir folder;
    inkveil::app::WindowOptions options;
    options.ApplicationFolder = QStringLiteral("C:/Program Files/Inkveil");
    options.SettingsFile = folder.filePath(QStringLiteral("settings.ini"));
    options.InfoPageBase = QString::fromLocal8Bit(argv[1]);
    {
        QSettings store(options.SettingsFile, QSettings::IniFormat);
        store.setValue(QStringLiteral("Controls/CMD"), QStringLiteral("2"));
    }
    inkveil::fake::Recorder recorder;
    inkveil::fake::FakeFactory factory(recorder);
    NoDialogs dialogs;
    inkveil::app::frmMain window(factory, dialogs, options);
    if (!window.StartUp()) {
        return 1;
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    DropExampleDocuments(*window.findChild<QAbstractScrollArea*>(QStringLiteral("ListView2")));
    return window.grab().save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
