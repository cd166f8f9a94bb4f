/*
 * Carries out the add, remove and clear commands on the document list. A command asks through the
 * replaceable dialogs object, changes the list and ends in Refresh(), which rewrites the two
 * labels. Additions go straight into the list and become visible only through ShowAddedEntries();
 * removals go through the view, which changes list and rows together. The view's own signals lead
 * to the same Refresh().
 */
#include "filelist/widgets/file_list_commands.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <algorithm>
#include <string>

#include "filelist/folder_scan.h"
#include "filelist/open_dialog_text.h"
#include "filelist/widgets/document_list_view.h"

namespace inkveil {

namespace {

// The application-wide wait pointer for as long as it lives.
class WaitCursor {
  public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; tying the pair
    // to a scope restores the pointer on early exits and exceptions too.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// True for empty text as well, so a cancelled folder dialog and a field holding only spaces are
// treated alike.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

}  // namespace

FileListCommands::FileListCommands(DocumentList& list, DocumentListView& view, QLabel& lblInput,
                                   QLabel& lblProcessing, QWidget& owner)
    : QObject(&owner),
      list_(list),
      view_(view),
      lblInput_(lblInput),
      lblProcessing_(lblProcessing),
      owner_(owner),
      dialogs_(std::make_unique<QtFileListDialogs>()) {
    connect(&view_, &DocumentListView::documentsDropped, this, &FileListCommands::Refresh);
    connect(&view_, &DocumentListView::entriesRemoved, this, &FileListCommands::Refresh);
}

void FileListCommands::RunListCommand(int index) {
    switch (index) {
        case kAddFiles:
            AddFiles();
            break;
        case kAddFolder:
            AddFolder();
            break;
        case kRemove:
            RemoveSelected();
            break;
        case kClearAll:
            ClearAll();
            break;
        default:
            break;
    }
}

void FileListCommands::SetDocxSupported(bool docxSupported) {
    docxSupported_ = docxSupported;
    view_.SetDocxSupported(docxSupported);
}

void FileListCommands::SetDialogs(std::unique_ptr<FileListDialogs> dialogs) {
    // The remembered folders live in the dialogs object, so they are carried over before the
    // assignment destroys the old one. The new object must not be null.
    dialogs->Folders = dialogs_->Folders;
    dialogs_ = std::move(dialogs);
}

void FileListCommands::AddFiles() {
    const QString filter = docxSupported_ ? QStringLiteral("WORD文件(*.doc;*.docx)|*.doc;*.docx")
                                          : QStringLiteral("WORD文件(*.doc)|*.doc");
    const std::string text = dialogs_->OpenFiles(owner_, QStringLiteral("新增"), filter);
    if (text.empty()) {
        return;
    }
    const std::vector<std::string> chosen = ChosenPaths(text);
    for (const std::string& path : chosen) {
        list_.Add(path);
    }
    if (!chosen.empty()) {
        dialogs_->Folders.Files =
            QDir::toNativeSeparators(QFileInfo(QString::fromStdString(chosen.front())).path());
    }
    view_.ShowAddedEntries();
    Refresh();
}

void FileListCommands::AddFolder() {
    const FolderChoice choice = dialogs_->ChooseFolder(owner_);
    if (IsBlank(choice.Folder)) {
        return;
    }
    dialogs_->Folders.Folder = QString::fromStdString(choice.Folder);
    {
        const WaitCursor wait;
        const std::string folder = WithTrailingSeparator(choice.Folder);
        if (choice.IncludeSubfolders) {
            ScanFolder(list_, folder, docxSupported_);
        } else {
            AddFolderFlat(list_, folder, docxSupported_);
        }
        view_.ShowAddedEntries();
    }
    Refresh();
}

void FileListCommands::RemoveSelected() {
    // This call emits no signal of its own; entriesRemoved() comes from the Delete key handler, so
    // the refresh is made here.
    view_.RemoveSelectedEntries();
    Refresh();
}

void FileListCommands::ClearAll() {
    if (list_.Count() == 0) {
        return;
    }
    if (dialogs_->AskYesNo(owner_, QStringLiteral("确定要清空处理列表吗？"))) {
        view_.ClearEntries();
    }
    // Also reached when the answer is No, which leaves the list as it was but still empties
    // lblProcessing.
    Refresh();
}

void FileListCommands::Refresh() {
    lblInput_.setText(QString::fromStdString(CountText(list_.Count())));
    lblProcessing_.setText(QString());
}

}  // namespace inkveil
