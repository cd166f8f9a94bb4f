// The batch run's view on a console: notices go to the error stream, questions are answered
// "no", and there is nothing to choose, focus, enable or show.
#pragma once

#include <ostream>

#include "batch/batch_view.h"

namespace inkveil::cli {

class ConsoleView : public BatchView {
  public:
    explicit ConsoleView(std::ostream& errors) : errors_(errors) {}

    void ShowMessage(const std::string& text) override;
    bool AskQuestion(const std::string&) override { return false; }
    void FocusField(ViewField) override {}
    void SetEnabled(ViewControl, bool) override {}
    void SetWaitCursor(bool) override {}
    void ShowProgress(const std::string&) override {}
    void ChoosePicture() override {}
    void ChooseLogFile() override {}
    void OpenLog(const std::string&) override {}

  private:
    std::ostream& errors_;
};

}  // namespace inkveil::cli
