// Renders the window, as it opens with the text watermark chosen, into a PNG file:
// inkveil_render_window INFO_PAGE FILE [--check] (run on the offscreen platform by
// docs/render-window.sh, and by the tests at three scale factors with --check: then a text that
// does not fit its control, or a window outside the screen, fails).
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdio>

#include "app/main_window.h"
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

// Texts that do not fit their control, and whether the window lies inside the screen's
// available area; each fault is printed.
int CountFaults(const QWidget& window) {
    int faults = 0;
    const QRect available = window.screen()->availableGeometry();
    if (!available.contains(window.frameGeometry())) {
        std::fprintf(stderr, "window %d,%d %dx%d leaves the available area %d,%d %dx%d\n",
                     window.frameGeometry().x(), window.frameGeometry().y(),
                     window.frameGeometry().width(), window.frameGeometry().height(), available.x(),
                     available.y(), available.width(), available.height());
        ++faults;
    }
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window) || control->inherits("QComboBox") ||
            control->inherits("QToolButton") || control->parentWidget()->inherits("QComboBox")) {
            continue;
        }
        QSize needed;
        if (const auto* box = qobject_cast<const QGroupBox*>(control)) {
            needed = {box->fontMetrics().horizontalAdvance(box->title()) + 12, 0};
        } else if (qobject_cast<const QLabel*>(control) != nullptr ||
                   qobject_cast<const QAbstractButton*>(control) != nullptr) {
            const QString text = control->property("text").toString();
            if (text.isEmpty()) {
                continue;
            }
            // A push button's own minimum width is the style's, not the text's.
            needed = control->inherits("QPushButton")
                         ? QSize(control->fontMetrics().horizontalAdvance(text) + 8, 0)
                         : control->minimumSizeHint();
            needed.setHeight(control->fontMetrics().height());
        } else {
            continue;
        }
        if (needed.width() > control->width() || needed.height() > control->height()) {
            std::fprintf(stderr, "%s: %dx%d needed, %dx%d given\n",
                         control->objectName().toUtf8().constData(), needed.width(),
                         needed.height(), control->width(), control->height());
            ++faults;
        }
    }
    return faults;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Inkveil"));
    QApplication::setApplicationName(QStringLiteral("Inkveil"));
    if (argc != 3 && !(argc == 4 && QByteArray(argv[3]) == "--check")) {
        std::fprintf(stderr, "usage: %s INFO_PAGE OUTPUT.png [--check]\n", argv[0]);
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
    inkveil::testing::Recorder recorder;
    inkveil::testing::FakeFactory factory(recorder);
    NoDialogs dialogs;
    inkveil::app::MainWindow window(factory, dialogs, options);
    if (!window.StartUp()) {
        return 1;
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    DropExampleDocuments(*window.findChild<QAbstractScrollArea*>(QStringLiteral("ListView2")));
    if (!window.grab().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        return 1;
    }
    return argc == 4 && CountFaults(window) > 0 ? 3 : 0;
}
