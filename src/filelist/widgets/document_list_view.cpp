/*
 * Keeps one tree row for each entry of the document list it refers to, with row r showing entry r
 * + 1, since list positions start at 1 and rows at 0. Drops and AddPaths() append to the list
 * first and then let ShowAddedEntries() build the missing rows, while removals change list and
 * rows together. The signals tell a listener that the list may have changed; the view shows no
 * count itself. The lock guards AddPaths() and RemoveSelectedEntries(), but not RemoveEntry() or
 * ClearEntries().
 */
#include "filelist/widgets/document_list_view.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "filelist/folder_scan.h"

namespace inkveil {

namespace {

// The full paths of the local files in data (which has URLs), in the order the source gave them.
QStringList DroppedFiles(const QMimeData* data) {
    QStringList files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            files << QDir::toNativeSeparators(url.toLocalFile());
        }
    }
    return files;
}

// One local file among other URLs is enough here; DroppedFiles() later leaves the others out.
bool CarriesFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return false;
    }
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

// Dropped files are only read, never taken away: the drop is offered as a copy, and refused
// when the source does not allow one (a move would let the source delete its files).
bool AcceptAsCopy(QDropEvent* event) {
    if (!CarriesFiles(event->mimeData()) || (event->possibleActions() & Qt::CopyAction) == 0) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

}  // namespace

DocumentListView::DocumentListView(DocumentList& list, QWidget* parent)
    : QTreeWidget(parent), list_(list) {
    setObjectName(QStringLiteral("ListView2"));
    setColumnCount(1);
    setHeaderLabels({QStringLiteral("文件")});
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    // Sorting would part the rows from the list positions, on which adding and removing by index
    // rest.
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    header()->setSectionsMovable(false);
    ShowAddedEntries();
}

void DocumentListView::SetDocxSupported(bool docxSupported) {
    docxSupported_ = docxSupported;
}

void DocumentListView::ShowAddedEntries() {
    // The row count marks how much of the list is shown already: with 3 rows and 5 entries,
    // positions 4 and 5 get new items. This holds only while entries are added at the end.
    const auto shown = static_cast<std::size_t>(topLevelItemCount());
    if (shown >= list_.Count()) {
        return;
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(list_.Count() - shown));
    for (std::size_t position = shown + 1; position <= list_.Count(); ++position) {
        items << new QTreeWidgetItem(QStringList{QString::fromStdString(list_.Entry(position))});
    }
    addTopLevelItems(items);
}

void DocumentListView::RemoveEntry(std::size_t position) {
    // position is unsigned, so 0 must be refused before position - 1 is formed below.
    if (position < 1 || position > list_.Count()) {
        return;
    }
    list_.RemoveAt(position);
    // takeTopLevelItem() hands over ownership of the item, so it is deleted here.
    delete takeTopLevelItem(static_cast<int>(position - 1));
}

void DocumentListView::ClearEntries() {
    list_.Clear();
    clear();
}

void DocumentListView::SetLocked(bool locked) {
    locked_ = locked;
    setAcceptDrops(!locked);
    viewport()->setAcceptDrops(!locked);
}

void DocumentListView::AddPaths(const QStringList& paths) {
    if (locked_) {
        return;
    }
    for (const QString& file : paths) {
        const std::string path = file.toStdString();
        // A folder is recognised on disk and not by its name, so a folder called "a.doc" is
        // scanned instead of being added as a document.
        if (QFileInfo(file).isDir()) {
            ScanFolder(list_, path, docxSupported_);
        } else if (IsDocumentName(path, docxSupported_)) {
            list_.Add(path);
        }
    }
    ShowAddedEntries();
    // Emitted even when no path passed the tests, so listeners must count the list themselves.
    emit documentsDropped();
}

bool DocumentListView::RemoveSelectedEntries() {
    if (locked_) {
        return false;
    }
    std::vector<std::size_t> positions;
    for (QTreeWidgetItem* item : selectedItems()) {
        positions.push_back(static_cast<std::size_t>(indexOfTopLevelItem(item)) + 1);
    }
    // From the last to the first, so that the positions still to remove stay where they are.
    std::sort(positions.rbegin(), positions.rend());
    // With positions 2 and 5 selected, 5 goes first and 2 still names the same entry.
    for (const std::size_t position : positions) {
        RemoveEntry(position);
    }
    return !positions.empty();
}

void DocumentListView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Delete) {
        if (RemoveSelectedEntries()) {
            emit entriesRemoved();
        }
        // The key is used up even when nothing was removed, so the base class does not see it.
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void DocumentListView::dragEnterEvent(QDragEnterEvent* event) {
    AcceptAsCopy(event);
}

void DocumentListView::dragMoveEvent(QDragMoveEvent* event) {
    AcceptAsCopy(event);
}

void DocumentListView::dropEvent(QDropEvent* event) {
    if (locked_ || !AcceptAsCopy(event)) {
        return;
    }
    AddPaths(DroppedFiles(event->mimeData()));
}

}  // namespace inkveil
