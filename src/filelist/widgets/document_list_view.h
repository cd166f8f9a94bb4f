// The list view "ListView2" that shows the document list: one entry per row under the single
// column "文件", in adding order. Several entries can be selected; the Delete key removes them
// (entriesRemoved() follows). It accepts dropped files and folders.
//
// Drops: the local file URLs of the dropped data are taken in their order; each file whose path
// passes the document suffix rule (IsDocumentName) is added without the owner-file test, and a
// dropped folder adds its documents with those of its subfolders, as the add-folder command
// does. Data without local file URLs (text, pictures) is ignored. After a drop that carried
// files, documentsDropped() is emitted: the list commands refresh the count text on it.
//
// The view shows the entries of the DocumentList it was given; additions to that list are
// made visible with ShowAddedEntries(), removals go through RemoveEntry() and ClearEntries().
#pragma once

#include <QTreeWidget>
#include <cstddef>

#include "filelist/document_list.h"

class QMimeData;

namespace inkveil {

class DocumentListView : public QTreeWidget {
    Q_OBJECT

  public:
    explicit DocumentListView(DocumentList& list, QWidget* parent = nullptr);

    // Whether ".docx" names pass the suffix rule for drops; false until set.
    void SetDocxSupported(bool docxSupported);

    // Shows the entries added at the end of the list since the view last showed it.
    void ShowAddedEntries();
    // Removes the entry at position (from 1) from the list and the view.
    void RemoveEntry(std::size_t position);
    // Removes every entry from the list and the view.
    void ClearEntries();
    // A locked list takes no drops and no removals (while a run reads it).
    void SetLocked(bool locked);
    bool IsLocked() const { return locked_; }
    // Adds paths as a drop does (documents, and folders with their subfolders), then shows them
    // and emits documentsDropped(). A locked list takes nothing.
    void AddPaths(const QStringList& paths);
    // Removes the selected entries from the list and the view; false when none was selected.
    bool RemoveSelectedEntries();

  signals:
    void documentsDropped();
    void entriesRemoved();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    DocumentList& list_;
    bool docxSupported_ = false;
    bool locked_ = false;
};

}  // namespace inkveil
