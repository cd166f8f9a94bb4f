// The four list commands CmdFileOp 0 to 3 that share one click handler: add files through the
// open dialog, add a folder through FolderChoiceDialog, remove the selected entry, clear all after
// a question. Each command that changed or may have changed the list ends with the refresh: the
// count text into lblInput and an empty lblProcessing. A cancelled dialog ends without one.
// Drops onto the view are refreshed the same way (DocumentListView::documentsDropped).
#pragma once

#include <QObject>
#include <memory>

#include "filelist/document_list.h"
#include "filelist/widgets/file_list_dialogs.h"

class QLabel;
class QWidget;

namespace inkveil {

class DocumentListView;

class FileListCommands : public QObject {
    Q_OBJECT

  public:
    // The CmdFileOp indexes.
    static constexpr int kAddFiles = 0;
    static constexpr int kAddFolder = 1;
    static constexpr int kRemove = 2;
    static constexpr int kClearAll = 3;

    // owner is the window the dialogs belong to; it also owns this object.
    FileListCommands(DocumentList& list, DocumentListView& view, QLabel& lblInput,
                     QLabel& lblProcessing, QWidget& owner);

    // The click handler of CmdFileOp; an index outside 0 to 3 does nothing.
    void RunListCommand(int index);

    // Whether ".docx" documents can be handled: the open dialog's filter, the folder listings
    // and the view's drops follow it. False until set.
    void SetDocxSupported(bool docxSupported);

    // The folders the dialogs open in, kept from one use to the next.
    DialogFolders& Folders() { return dialogs_->Folders; }

    // Replaces the real dialogs (QtFileListDialogs), for instance by scripted answers.
    void SetDialogs(std::unique_ptr<FileListDialogs> dialogs);

  private:
    void AddFiles();
    void AddFolder();
    void RemoveSelected();
    void ClearAll();
    void Refresh();

    DocumentList& list_;
    DocumentListView& view_;
    QLabel& lblInput_;
    QLabel& lblProcessing_;
    QWidget& owner_;
    std::unique_ptr<FileListDialogs> dialogs_;
    bool docxSupported_ = false;
};

}  // namespace inkveil
