// The window under test: a recording word processor, scripted dialogs and a settings store of
// its own in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "app/dialog_provider.h"
#include "app/main_window.h"
#include "fakes/recording_word.h"

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace inkveil::testing {

using inkveil::app::DialogProvider;
using inkveil::app::FileChoice;
using inkveil::app::MainWindow;
using inkveil::app::WindowOptions;

// Answers every dialog from a script and writes down what was asked.
class ScriptedDialogs : public DialogProvider {
  public:
    void Inform(QWidget* parent, const QString& text) override;
    bool Ask(QWidget* parent, const QString& text) override;
    std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) override;
    QString ChooseFile(QWidget* parent, const FileChoice& choice) override;
    bool OpenFile(QWidget* parent, const QString& path) override;

    QStringList Informed;
    QStringList Opened;  // files handed to the desktop
    bool OpeningSucceeds = true;
    QStringList Asked;
    std::vector<FileChoice> FileChoices;
    std::optional<QColor> ColorShownFirst;

    bool AnswerQuestionsWithOk = false;
    std::optional<QColor> ColorAnswer;  // nothing: cancelled
    std::deque<QString> FileAnswers;    // an empty queue: cancelled
};

class WindowTest : public ::testing::Test {
  protected:
    WindowTest();
    ~WindowTest() override;

    // A new window over the same store, run through its start-up sequence.
    MainWindow& StartWindow();
    // StartWindow, then shown and active as the user sees it.
    MainWindow& ShowWindow();
    // Closes the current window as the close box does.
    void CloseWindow();

    void Preset(const QString& key, const QString& value);
    QString Stored(const QString& key) const;  // "<missing>" when the key is absent

    // Waits, handling the window's events, until the run under way has ended.
    void WaitForRunEnd();

    // Drops files onto the document list, as a file manager does.
    void DropFiles(const QStringList& paths);

    template <typename T>
    T& Control(const char* name) {
        T* control = window_->findChild<T*>(QString::fromLatin1(name));
        if (control == nullptr) {
            ADD_FAILURE() << "no control " << name;
            throw std::runtime_error(name);
        }
        return *control;
    }

    QTemporaryDir folder_;
    Recorder recorder_;
    FakeFactory factory_{recorder_};
    word::ApplicationFactory* windowFactory_ = &factory_;  // what the window drives
    ScriptedDialogs dialogs_;
    WindowOptions options_;
    std::unique_ptr<MainWindow> window_;
};

// Types text into the focused widget with key events that carry it, as a keyboard or an input
// method would; unlike QTest::keyClicks this takes any character.
void TypeText(QWidget& widget, const QString& text);

}  // namespace inkveil::testing
