/*
 * Starts the main window on a temporary folder and drives it as a user would, with dialogs
 * answered from values the test has set. The constructor fills the paths in options_, and
 * StartWindow passes them with dialogs_ and the factory to a new window. Until then window_ is
 * null, so StartWindow or ShowWindow must run before controls are looked up, files dropped or the
 * window closed. Preset and Stored open the same settings file the window is given, without going
 * through the window.
 */
#include "window_fixture.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace inkveil::testing {

using inkveil::app::FileChoice;
using inkveil::app::MainWindow;

void ScriptedDialogs::Inform(QWidget*, const QString& text) {
    Informed << text;
}

bool ScriptedDialogs::Ask(QWidget*, const QString& text) {
    Asked << text;
    return AnswerQuestionsWithOk;
}

std::optional<QColor> ScriptedDialogs::ChooseColor(QWidget*, const QColor& initial) {
    // Keeps the colour of the first call only; later calls leave it alone.
    if (!ColorShownFirst) {
        ColorShownFirst = initial;
    }
    return ColorAnswer;
}

QString ScriptedDialogs::ChooseFile(QWidget*, const FileChoice& choice) {
    FileChoices.push_back(choice);
    if (FileAnswers.empty()) {
        return {};
    }
    QString answer = FileAnswers.front();
    FileAnswers.pop_front();
    return answer;
}

bool ScriptedDialogs::OpenFile(QWidget*, const QString& path) {
    Opened << path;
    return OpeningSucceeds;
}

WindowTest::WindowTest() {
    options_.ApplicationFolder = folder_.path();
    options_.DataFolder = folder_.filePath(QStringLiteral("data"));
    options_.SettingsFile = folder_.filePath(QStringLiteral("settings.ini"));
    options_.InfoPageBase = QStringLiteral(INKVEIL_TEST_INFO_PAGE);
}

WindowTest::~WindowTest() = default;

MainWindow& WindowTest::StartWindow() {
    // Destroys the old window before the new one is built, so two never share the settings file.
    window_.reset();
    window_ = std::make_unique<MainWindow>(*windowFactory_, dialogs_, options_);
    EXPECT_TRUE(window_->StartUp());
    return *window_;
}

MainWindow& WindowTest::ShowWindow() {
    MainWindow& window = StartWindow();
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
}

void WindowTest::CloseWindow() {
    window_->close();
}

void WindowTest::WaitForRunEnd() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window_->IsRunning(); }, 60000));
}

void WindowTest::Preset(const QString& key, const QString& value) {
    // The store is local, so its destructor writes the value to the file before Preset returns.
    QSettings store(options_.SettingsFile, QSettings::IniFormat);
    store.setValue(QStringLiteral("Controls/") + key, value);
}

QString WindowTest::Stored(const QString& key) const {
    QSettings store(options_.SettingsFile, QSettings::IniFormat);
    const QVariant value = store.value(QStringLiteral("Controls/") + key);
    return value.isValid() ? value.toString() : QStringLiteral("<missing>");
}

void WindowTest::DropFiles(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    QMimeData data;
    data.setUrls(urls);
    // Qt delivers drag and drop events of a scroll area to its viewport, not to the outer widget.
    QWidget* target = Control<QAbstractScrollArea>("ListView2").viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // On failure this leaves only DropFiles; the calling test goes on.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    ASSERT_TRUE(drop.isAccepted());
}

void TypeText(QWidget& widget, const QString& text) {
    for (const QChar c : text) {
        // Letters and digits get the code of their upper-case form, so "a" gives 65, which is
        // Qt::Key_A. Other characters get 0 and travel only as the event's text.
        const int key = c.isDigit() || c.isLetter() ? c.toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &release);
    }
}

}  // namespace inkveil::testing
