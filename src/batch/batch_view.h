// How a batch run reaches the user. The window and the command line implement it.
#pragma once

#include <string>

namespace inkveil {

enum class ViewControl { CmdDo, CmbScale, txtLog };
enum class ViewField { CmbText, txtHeight, txtWidth, txtPercent };

class BatchView {
  public:
    virtual ~BatchView() = default;
    // A modal notice: information icon, OK button, captioned "Inkveil".
    virtual void ShowMessage(const std::string& text) = 0;
    // A modal question: question icon, OK and Cancel; true when answered with OK.
    virtual bool AskQuestion(const std::string& text) = 0;
    virtual void FocusField(ViewField field) = 0;
    virtual void SetEnabled(ViewControl control, bool enabled) = 0;
    // The application-wide wait pointer.
    virtual void SetWaitCursor(bool waiting) = 0;
    // The progress caption, repainted at once.
    virtual void ShowProgress(const std::string& caption) = 0;
    // The picture chooser and the log-file chooser.
    virtual void ChoosePicture() = 0;
    virtual void ChooseLogFile() = 0;
    // Shows the processing log to the user.
    virtual void OpenLog(const std::string& logPath) = 0;
};

}  // namespace inkveil
