// The folder-choice dialog of the add-folder command: which folder, and whether the documents of
// its subfolders are wanted too. It adds nothing itself; the command reads its value pair.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace inkveil {

class FolderChooser;

// What the add-folder command receives from the dialog.
struct FolderChoice {
    std::string Folder;  // as typed or chosen; empty when the dialog was cancelled
    bool IncludeSubfolders = false;
};

class FolderChoiceDialog : public QDialog {
    Q_OBJECT

  public:
    // Runs the folder browser for the browse button; the default shows the platform's chooser
    // (FolderChooser::GetFolder).
    using FolderBrowser = std::function<void(FolderChooser&)>;

    // startFolder: where the browser opens; empty for its own choice.
    explicit FolderChoiceDialog(QWidget* parent = nullptr, FolderBrowser browse = {},
                                QString startFolder = {});

    // The value pair once the dialog has been left: after OK the folder text and the box state;
    // after Cancel or the close box an empty folder text and an unticked box.
    FolderChoice Choice() const;

    // Shows a freshly made dialog modally and gives its value pair; nothing of one use survives
    // into the next.
    static FolderChoice Ask(QWidget* owner, FolderBrowser browse = {}, QString startFolder = {});

  private:
    void Accept();
    void Cancel();
    void BrowseForFolder();

    FolderBrowser browse_;
    QString startFolder_;
    QGroupBox* folderFrame_;
    QLabel* folderLabel_;
    QLineEdit* txtFolder_;
    QToolButton* cmdFolder_;
    QCheckBox* chkSubdir_;
    QPushButton* cmdCancel_;
    QPushButton* cmdOK_;
};

}  // namespace inkveil
