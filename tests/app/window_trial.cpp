// The window tried as a user would, on a real display (docs/try-window-x11.sh runs it under Xvfb
// with a window manager): a run of many documents with the built-in engine, stopped part way.
//   inkveil_window_trial SAMPLE.docx COUNT
// Prints what it measured; exits with 1 when the window froze, the progress did not move, the
// stop did not stop, a document not taken was changed, or the window lies off the screen.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <thread>

#include "app/main_window.h"
#include "app/qt_translations.h"
#include "engine/builtin_engine.h"

namespace {

// Takes the place of the real dialogs so that none waits for a user and holds up the run.
// Questions get the declining answer and choices come back empty, while the messages are kept in
// order, as the end of main needs the last one.
class RecordedDialogs : public inkveil::app::DialogProvider {
  public:
    void Inform(QWidget*, const QString& text) override { Informed << text; }
    bool Ask(QWidget*, const QString&) override { return false; }
    std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return std::nullopt; }
    QString ChooseFile(QWidget*, const inkveil::app::FileChoice&) override { return {}; }
    bool OpenFile(QWidget*, const QString&) override { return false; }
    QStringList Informed;
};

// Counts the paints a widget receives.
class PaintCounter : public QObject {
  public:
    int Paints = 0;
    // Returning false lets the event go on to the watched widget. With true the progress bar would
    // never paint itself, and the count would describe a bar nobody sees.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++Paints;
        }
        return false;
    }
};

// A file that cannot be opened gives an empty digest. Compared with the digest of a readable
// original, such a document counts as changed, not as untouched.
QByteArray Digest(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// Hands the condition back so that main can gather it with "ok &=". That operator does not
// short-circuit, so the later checks still run and print after one has failed.
bool Check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
    return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Made before the arguments are counted, because Qt takes its own options out of argc and
    // argv. The test for three sees what is left: the program, the sample and the count.
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SAMPLE.docx COUNT\n", argv[0]);
        return 2;
    }
    const auto chinese = inkveil::app::LoadQtTranslations(QLocale::system());
    if (chinese) {
        QApplication::installTranslator(chinese.get());
    }
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    QTemporaryDir folder;
    QStringList documents;
    for (int i = 0; i < count; ++i) {
        const QString path = folder.filePath(QStringLiteral("文档%1.docx").arg(i + 1));
        QFile::copy(QString::fromLocal8Bit(argv[1]), path);
        // QFile::copy carries the sample's permissions over. A read-only sample would otherwise
        // give read-only copies.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        documents << path;
    }
    // The copies have the same bytes, so one digest serves for all of them. It has to be taken
    // before the run starts to change documents.
    const QByteArray original = Digest(documents.front());

    // The engine, the dialogs and the options are declared before the window, which gets the first
    // two by reference, so they are destroyed only after it.
    const auto engine = inkveil::engine::MakeBuiltinEngineFactory();
    RecordedDialogs dialogs;
    inkveil::app::WindowOptions options;
    // Settings and data go into the temporary folder, which is removed with its contents at the
    // end, so one trial does not find what another left behind.
    options.SettingsFile = folder.filePath(QStringLiteral("settings.ini"));
    options.DataFolder = folder.filePath(QStringLiteral("data"));
    options.Jobs = 2;
    inkveil::app::MainWindow window(*engine, dialogs, options);
    if (!window.StartUp()) {
        return 1;
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    QTest::qWait(300);  // the window manager places and frames it
    bool ok = true;
    const QRect available = window.screen()->availableGeometry();
    std::printf("screen %dx%d (available %d,%d %dx%d), scale %.2g, window frame %d,%d %dx%d\n",
                window.screen()->geometry().width(), window.screen()->geometry().height(),
                available.x(), available.y(), available.width(), available.height(),
                window.devicePixelRatioF(), window.frameGeometry().x(), window.frameGeometry().y(),
                window.frameGeometry().width(), window.frameGeometry().height());
    // frameGeometry includes the title bar and borders that the window manager adds, so it means
    // something only after the wait above. The available area leaves out panels and docks.
    ok &= Check(available.contains(window.frameGeometry()), "the whole window is on the screen");
    ok &= Check(
        !chinese || QApplication::translate("QPlatformTheme", "Cancel") == QStringLiteral("取消"),
        "Qt's own buttons speak the locale's language");

    // The documents go straight to the window, since ChooseFile of the recorded dialogs picks
    // nothing. The widgets below are looked up by object name, so a rename in the window has to be
    // repeated here.
    window.TakeHandedOverFiles(documents);
    window.findChild<QRadioButton*>(QStringLiteral("OptTxtWatermark"))->click();
    auto* start = window.findChild<QPushButton*>(QStringLiteral("CmdDo"));
    auto* progress = window.findChild<QProgressBar*>(QStringLiteral("prgRun"));
    // Where the screen is smaller than the window's design, the page scrolls to the progress.
    window.findChild<QScrollArea*>(QStringLiteral("scrWindow"))->ensureWidgetVisible(progress);
    PaintCounter paints;
    progress->installEventFilter(&paints);

    // The event loop's ticks during the run tell whether the window stayed responsive.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    std::vector<int> values;
    QTimer tick;
    tick.setInterval(5);
    // Measures the longest time between two ticks and samples the bar. Ticks at 5, 10 and 210 ms
    // give gaps of 5, 5 and 200, so longestGap ends at 200.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
        values.push_back(progress->value());
        // Stops once a tenth is done: with 200 documents, at a value of 20. The same button starts
        // and stops, so its text is tested first, and a disabled button would ignore the click.
        if (progress->value() >= count / 10 && start->text() == QStringLiteral("停止") &&
            start->isEnabled()) {
            start->click();  // 停止
        }
    });
    // The clock starts before the click, and "last" is 0, so time spent inside the click's own
    // handler delays the first tick and shows up as a gap.
    clock.start();
    tick.start();
    start->click();
    // qWaitFor keeps processing events while it waits, which is what lets the ticks fire. It gives
    // up after 600000 ms, ten minutes.
    const bool ended =
        QTest::qWaitFor([&] { return !window.IsRunning(); }, 600000) && !window.IsRunning();
    tick.stop();
    const qint64 elapsed = clock.elapsed();

    int untouched = 0;
    int changed = 0;
    for (const QString& path : documents) {
        (Digest(path) == original ? untouched : changed)++;
    }
    std::printf(
        "run: %lld ms, %d documents changed, %d untouched; progress %d/%d; "
        "%d paints of the progress bar; longest pause of the event loop %lld ms\n",
        static_cast<long long>(elapsed), changed, untouched, progress->value(), progress->maximum(),
        paints.Paints, static_cast<long long>(longestGap));
    std::printf("end message: %s\n", dialogs.Informed.isEmpty()
                                         ? "(none)"
                                         : dialogs.Informed.last().toUtf8().constData());
    ok &= Check(ended, "the run ended");
    ok &= Check(longestGap < 250, "the window kept handling events during the run");
    // Looks for two neighbouring samples that differ: 0, 0, 1 passes, 0, 0, 0 does not.
    ok &= Check(
        std::adjacent_find(values.begin(), values.end(), std::not_equal_to<>()) != values.end(),
        "the progress bar moved");
    ok &= Check(paints.Paints > 2, "the progress bar was repainted");
    // COUNT must be large enough for the stop to come before the end. With 200 documents, 23
    // changed and a progress of 23 pass; 200 changed fail because nothing was left, and a progress
    // of 22 fails because it disagrees with the files.
    ok &= Check(changed > 0 && changed < count && changed == progress->value(),
                "stop ended the run after the documents under way; the rest are untouched");
    ok &= Check(!dialogs.Informed.isEmpty() &&
                    dialogs.Informed.last().startsWith(QStringLiteral("已停止！")),
                "the end message says the run was stopped");
    return ok ? 0 : 1;
}
