// A batch view that writes down what the run shows and asks, and answers questions as told.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_view.h"

namespace inkveil::testing {

// Each call adds one line to Shown, so calls of different kinds share one list and a test can
// compare their order as plain strings.
class RecordingView : public BatchView {
  public:
    void ShowMessage(const std::string& text) override { Shown.push_back("message: " + text); }
    bool AskQuestion(const std::string& text) override {
        Shown.push_back("question: " + text);
        return AnswerOk;
    }
    void FocusField(ViewField field) override {
        // Indexed by the enumerator's value, so the names must stand in the order of ViewField,
        // and a new enumerator needs a name here.
        static const char* names[] = {"CmbText", "txtHeight", "txtWidth", "txtPercent"};
        Shown.push_back(std::string("focus: ") + names[static_cast<int>(field)]);
    }
    void SetEnabled(ViewControl control, bool enabled) override {
        // Tied to the order of ViewControl in the same way.
        static const char* names[] = {"CmdDo", "CmbScale", "txtLog"};
        Shown.push_back(std::string("enable: ") + names[static_cast<int>(control)] + " " +
                        (enabled ? "on" : "off"));
    }
    void SetWaitCursor(bool waiting) override {
        Shown.push_back(std::string("wait: ") + (waiting ? "on" : "off"));
    }
    void ShowProgress(const std::string& caption) override {
        Shown.push_back("progress: " + caption);
    }
    void ChoosePicture() override { Shown.push_back("choose picture"); }
    void ChooseLogFile() override { Shown.push_back("choose log"); }
    void OpenLog(const std::string& logPath) override { Shown.push_back("open log: " + logPath); }

    std::vector<std::string> Shown;
    // The reply to each AskQuestion. It is yes unless a test sets it to false before the run.
    bool AnswerOk = true;
};

}  // namespace inkveil::testing
