/*
 * Drives the add, remove, clear and drop commands of a file list through real Qt widgets, with
 * scripted answers in place of the dialogs. The fixture ties one DocumentList to a view, two
 * labels and the command object. A test sets an answer, runs a command or sends an event, then
 * compares the entries and the labels. Both labels start with texts that a refresh replaces, which
 * separates a command that refreshed from one that left early.
 */
#include "filelist/widgets/file_list_commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <string>
#include <vector>

#include "filelist/document_list.h"
#include "filelist/open_dialog_text.h"
#include "filelist/widgets/document_list_view.h"
#include "platform/utf8.h"
#include "scratch_folder.h"

namespace inkveil::testing {
namespace {

using Paths = std::vector<std::string>;
using namespace std::string_literals;

// Answers the dialogs from a script and records what they were asked.
class ScriptedDialogs : public FileListDialogs {
  public:
    // Either one full path, or a folder followed by file names with a NUL between the parts. Empty
    // stands for a cancelled dialog.
    std::string openText;
    FolderChoice folderChoice;
    bool answerYes = false;

    std::vector<QString> openTitles;
    std::vector<QString> openFilters;
    std::vector<QString> questions;
    int folderDialogs = 0;

    std::string OpenFiles(QWidget&, const QString& title, const QString& filter) override {
        openTitles.push_back(title);
        openFilters.push_back(filter);
        return openText;
    }
    FolderChoice ChooseFolder(QWidget&) override {
        ++folderDialogs;
        return folderChoice;
    }
    bool AskYesNo(QWidget&, const QString& question) override {
        questions.push_back(question);
        return answerYes;
    }
};

// A marker for the processing label: a command that refreshes empties the label, one that stops
// early leaves this text.
constexpr const char* kBusyText = "正在处理第3个文件";

class FileListCommandsTest : public ::testing::Test {
  protected:
    // Members are initialised in the order of their declaration, not of this list. The fields must
    // therefore keep list_ and owner_ before the widgets, and the widgets before commands_, which
    // takes references to them.
    FileListCommandsTest()
        : view_(new DocumentListView(list_, &owner_)),
          lblInput_(new QLabel(QString::fromUtf8(kInitialCountText), &owner_)),
          lblProcessing_(new QLabel(QString::fromUtf8(kBusyText), &owner_)),
          commands_(new FileListCommands(list_, *view_, *lblInput_, *lblProcessing_, owner_)) {
        auto dialogs = std::make_unique<ScriptedDialogs>();
        // The raw pointer has to be taken before the move, which leaves the local pointer empty.
        // Tests use it to script answers and read the records.
        dialogs_ = dialogs.get();
        commands_->SetDialogs(std::move(dialogs));
    }

    // The entries as the view shows them; they must be the list's.
    Paths Shown() const {
        Paths shown;
        for (int row = 0; row < view_->topLevelItemCount(); ++row) {
            shown.push_back(view_->topLevelItem(row)->text(0).toStdString());
        }
        // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function
        // returning void.
        EXPECT_EQ(shown, list_.Entries()) << "the view does not show the list";
        return shown;
    }

    void AddFiles(const std::string& dialogText) {
        dialogs_->openText = dialogText;
        commands_->RunListCommand(FileListCommands::kAddFiles);
    }
    void AddFolder(const std::string& folder, bool subfolders) {
        dialogs_->folderChoice = {folder, subfolders};
        commands_->RunListCommand(FileListCommands::kAddFolder);
    }
    // Drags data onto the list's viewport and drops it there, as a drag from another program
    // does: the drop follows only when the view accepted the drag. True when the view took the
    // drop as a copy.
    bool Drop(const QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        QDragEnterEvent enter(QPoint(5, 5), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view_->viewport(), &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(5, 5), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view_->viewport(), &drop);
        // Acceptance alone is not enough: after a drop taken as a move, the source may delete its
        // originals.
        return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    }

    void PressDelete() {
        // sendEvent delivers straight to the view before it returns, so the test needs neither
        // keyboard focus nor a running event loop.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(view_, &press);
    }

    std::string Count() const { return lblInput_->text().toStdString(); }
    std::string Processing() const { return lblProcessing_->text().toStdString(); }

    DocumentList list_;  // outlives the window that shows it
    // Destroyed before list_, since members go in reverse order. The view and labels are its
    // children and are deleted with it, while the list still exists.
    QWidget owner_;
    DocumentListView* view_;
    QLabel* lblInput_;
    QLabel* lblProcessing_;
    FileListCommands* commands_;
    ScriptedDialogs* dialogs_ = nullptr;
};

TEST_F(FileListCommandsTest, TheViewIsTheListView2) {
    EXPECT_EQ(view_->objectName(), "ListView2");
    ASSERT_EQ(view_->columnCount(), 1);
    EXPECT_EQ(view_->headerItem()->text(0), QStringLiteral("文件"));
    EXPECT_EQ(view_->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(view_->acceptDrops());
}

TEST_F(FileListCommandsTest, EachDialogOpensNextTimeWhereItWasLastLeft) {
    EXPECT_EQ(commands_->Folders().Files, QString());
    // The s suffix keeps the whole literal; a plain C string would end at the first NUL. File
    // names after \0 must not start with an octal digit, which would become part of the escape.
    // The remembered folder loses its trailing separator.
    AddFiles("/docs/\0b.doc\0c.doc"s);
    EXPECT_EQ(commands_->Folders().Files, QDir::toNativeSeparators(QStringLiteral("/docs")));
    AddFiles("");  // cancelled: the folder stays
    EXPECT_EQ(commands_->Folders().Files, QDir::toNativeSeparators(QStringLiteral("/docs")));

    // The two dialogs remember their folders separately: this choice leaves Files at /docs, and a
    // cancelled folder dialog keeps the last folder too.
    AddFolder("/reports/2026", false);
    EXPECT_EQ(commands_->Folders().Folder, QStringLiteral("/reports/2026"));
    AddFolder("", false);
    EXPECT_EQ(commands_->Folders().Folder, QStringLiteral("/reports/2026"));
    EXPECT_EQ(commands_->Folders().Files, QDir::toNativeSeparators(QStringLiteral("/docs")));
}

TEST_F(FileListCommandsTest, AddFilesTakesTheChosenPathsAsTheyAre) {
    // Files picked by hand pass no name filter, so the owner file and the text file are listed as
    // well. The folder scan below does skip owner files.
    AddFiles("/docs/\0b.doc\0~$a.doc\0notes.txt"s);
    EXPECT_EQ(Shown(), (Paths{"/docs/b.doc", "/docs/~$a.doc", "/docs/notes.txt"}));
    EXPECT_EQ(Count(), "待处理文件3项");
    EXPECT_EQ(Processing(), "");

    commands_->SetDocxSupported(true);
    // A single choice arrives as one full path without a NUL. This one is already listed, so only
    // c.docx raises the count from 3 to 4.
    AddFiles("/docs/b.doc");
    AddFiles("/other/c.docx");
    EXPECT_EQ(Shown(), (Paths{"/docs/b.doc", "/docs/~$a.doc", "/docs/notes.txt", "/other/c.docx"}));
    EXPECT_EQ(Count(), "待处理文件4项");

    ASSERT_EQ(dialogs_->openTitles.size(), 3u);
    EXPECT_EQ(dialogs_->openTitles[0], QStringLiteral("新增"));
    // The first dialog opened before docx support was switched on. The filter is built anew for
    // each dialog, so the later ones offer both suffixes.
    EXPECT_EQ(dialogs_->openFilters[0], QStringLiteral("WORD文件(*.doc)|*.doc"));
    EXPECT_EQ(dialogs_->openFilters[1], QStringLiteral("WORD文件(*.doc;*.docx)|*.doc;*.docx"));
}

TEST_F(FileListCommandsTest, CancelledDialogsChangeNothing) {
    AddFiles("");
    // A folder made only of spaces counts as cancelled, like an empty one.
    for (const char* folder : {"", " ", "    "}) {
        AddFolder(folder, true);
    }
    EXPECT_EQ(dialogs_->folderDialogs, 3);
    EXPECT_TRUE(Shown().empty());
    // The initial caption has a colon that CountText(0) lacks, so finding it here shows that no
    // refresh ran.
    EXPECT_EQ(Count(), kInitialCountText);
    EXPECT_EQ(Processing(), kBusyText);
}

TEST_F(FileListCommandsTest, EveryRoadSkipsWhatIsListedButNotOtherLetterCase) {
    ScratchFolder tree;
    tree.Write("a.doc", "");
    tree.Write("sub/b.doc", "");
    commands_->SetDocxSupported(true);

    // Of these four calls only the first and third add something: a.doc, then sub/b.doc once
    // subfolders are included. The others meet paths already listed.
    AddFiles(tree.Path("a.doc"));
    AddFolder(tree.Path(), false);
    AddFolder(tree.Path(), true);
    AddFolder(tree.Path("sub"), false);
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(tree.Path("a.doc"))),
                     QUrl::fromLocalFile(QString::fromStdString(tree.Path("sub/b.doc")))});
    EXPECT_TRUE(Drop(dropped));
    // Appending an empty part gives the root a trailing separator, the form of the folder in a
    // multiple choice. The same name then follows twice.
    AddFiles(platform::Utf8FromPath(tree.Root() / "") + "\0a.doc\0a.doc"s);
    EXPECT_EQ(Shown(), (Paths{tree.Path("a.doc"), tree.Path("sub/b.doc")}));

    // Paths are compared as text, so another letter case makes a new entry, in the folder part as
    // well as in the file name.
    AddFiles(tree.Path("A.doc"));
    AddFiles(tree.Path("SUB/b.doc"));
    EXPECT_EQ(Shown(), (Paths{tree.Path("a.doc"), tree.Path("sub/b.doc"), tree.Path("A.doc"),
                              tree.Path("SUB/b.doc")}));
    EXPECT_EQ(Count(), "待处理文件4项");
}

TEST_F(FileListCommandsTest, FolderTypedWithoutTrailingSeparator) {
    ScratchFolder tree;
    tree.Write("top.doc", "");
    tree.Write("~$top.doc", "");
    tree.Write("sub/deep/inner.doc", "");
    struct Case {
        bool subfolders;
        Paths added;
    };
    // Without subfolders only top.doc is found; with them the scan goes down two levels to
    // inner.doc. The owner file ~$top.doc is left out both times.
    for (const Case& c : {Case{false, {tree.Path("top.doc")}},
                          Case{true, {tree.Path("top.doc"), tree.Path("sub/deep/inner.doc")}}}) {
        // Both resets make each pass stand alone. Without the second, the label would still be
        // empty from the first pass and prove nothing.
        view_->ClearEntries();
        lblProcessing_->setText(QString::fromUtf8(kBusyText));
        AddFolder(tree.Path(), c.subfolders);
        EXPECT_EQ(Shown(), c.added) << c.subfolders;
        EXPECT_EQ(Count(), CountText(c.added.size()));
        EXPECT_EQ(Processing(), "");
        // Override cursors form a stack, so each one set during a scan needs its own restore
        // before the command ends.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait pointer stayed";
    }
}

TEST_F(FileListCommandsTest, FolderThatCannotBeListedStillRefreshes) {
    // Unlike a cancelled dialog, a folder that was given but cannot be read runs through to the
    // refresh: the caption changes from the initial text to a count of 0.
    AddFolder("/no such folder/here", true);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Count(), "待处理文件0项");
    EXPECT_EQ(Processing(), "");
}

TEST_F(FileListCommandsTest, RemoveTakesOnlyTheSelectedEntry) {
    AddFiles("/d/\0one.doc\0two.doc\0three.doc"s);
    lblProcessing_->setText(QString::fromUtf8(kBusyText));
    // With nothing selected, the command removes nothing but still refreshes both labels.
    view_->clearSelection();
    commands_->RunListCommand(FileListCommands::kRemove);
    EXPECT_EQ(Shown(), (Paths{"/d/one.doc", "/d/two.doc", "/d/three.doc"}));
    EXPECT_EQ(Count(), "待处理文件3项");
    EXPECT_EQ(Processing(), "");

    // View rows count from 0, so row 1 is two.doc, at position 2 in the list.
    view_->topLevelItem(1)->setSelected(true);
    commands_->RunListCommand(FileListCommands::kRemove);
    EXPECT_EQ(Shown(), (Paths{"/d/one.doc", "/d/three.doc"}));
    EXPECT_EQ(Count(), "待处理文件2项");
    AddFiles("/d/two.doc");
    EXPECT_EQ(Shown(), (Paths{"/d/one.doc", "/d/three.doc", "/d/two.doc"}));
}

// Several selected entries go at once, by the button or by the Delete key.
TEST_F(FileListCommandsTest, RemoveAndTheDeleteKeyTakeEverySelectedEntry) {
    AddFiles("/d/\0one.doc\0two.doc\0three.doc\0four.doc\0five.doc"s);
    // Rows 0 and 3 are one.doc and four.doc. Removing row 0 first would shift five.doc into row 3,
    // so the rows must not be applied one by one from the top.
    view_->topLevelItem(0)->setSelected(true);
    view_->topLevelItem(3)->setSelected(true);
    commands_->RunListCommand(FileListCommands::kRemove);
    EXPECT_EQ(Shown(), (Paths{"/d/two.doc", "/d/three.doc", "/d/five.doc"}));

    // Selected from the bottom up: rows 2 and 1 are five.doc and three.doc, and the order of
    // selection must not matter.
    view_->topLevelItem(2)->setSelected(true);
    view_->topLevelItem(1)->setSelected(true);
    lblProcessing_->setText(QString::fromUtf8(kBusyText));
    PressDelete();
    EXPECT_EQ(Shown(), (Paths{"/d/two.doc"}));
    EXPECT_EQ(Count(), "待处理文件1项");
    EXPECT_EQ(Processing(), "");

    // While a run reads the list, nothing is taken from it.
    view_->topLevelItem(0)->setSelected(true);
    // The entry stays selected, so the lock is what keeps the Delete key from removing it.
    view_->SetLocked(true);
    PressDelete();
    EXPECT_EQ(Shown(), (Paths{"/d/two.doc"}));
}

TEST_F(FileListCommandsTest, ClearAllAsksFirst) {
    commands_->RunListCommand(FileListCommands::kClearAll);
    EXPECT_TRUE(dialogs_->questions.empty()) << "asked about an empty list";
    EXPECT_EQ(Count(), kInitialCountText);

    AddFiles("/d/\0one.doc\0two.doc"s);
    // Puts the old caption back so that the refresh shows: even after the answer no, the count is
    // written again.
    lblInput_->setText(QString::fromUtf8(kInitialCountText));
    dialogs_->answerYes = false;
    commands_->RunListCommand(FileListCommands::kClearAll);
    EXPECT_EQ(Shown(), (Paths{"/d/one.doc", "/d/two.doc"}));
    EXPECT_EQ(Count(), "待处理文件2项");

    dialogs_->answerYes = true;
    commands_->RunListCommand(FileListCommands::kClearAll);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Count(), "待处理文件0项");
    // Two questions for three commands, as the one on the empty list asked nothing.
    EXPECT_EQ(dialogs_->questions,
              (std::vector<QString>{QStringLiteral("确定要清空处理列表吗？"),
                                    QStringLiteral("确定要清空处理列表吗？")}));
}

class DropTest : public FileListCommandsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DropTest, MixedFilesAndText) {
    const bool docx = GetParam();
    commands_->SetDocxSupported(docx);
    ScratchFolder tree;
    tree.Write("folder/inside.doc", "");
    tree.Write("folder/deeper/~$owner.doc", "");
    tree.Write("folder.doc/inside.doc", "");
    // Builds a URL without creating anything. Only the files written above exist, so the other
    // dropped names are judged without a file behind them.
    const auto url = [&](const char* relative) {
        return QUrl::fromLocalFile(QString::fromStdString(tree.Path(relative)));
    };
    QMimeData dropped;
    // Entries follow the order of the drop, with each folder's documents in the folder's place.
    // b.txt fails the suffix rule, the ftp URL is not local and the second a.doc is a duplicate.
    // An owner file dropped directly is kept, while the one inside the folder is skipped.
    dropped.setUrls({url("a.doc"), url("b.txt"), url("c.DOCX"), url("folder"), url("folder.doc"),
                     url("~$d.doc"), url("文件😀.Doc"), QUrl("ftp://host/e.doc"), url("a.doc")});
    // Text that comes along with URLs adds no entry.
    dropped.setText(QStringLiteral("/elsewhere/text.doc"));

    EXPECT_TRUE(Drop(dropped));
    // Five entries without docx support, six with it, since c.DOCX then comes second.
    Paths expected{tree.Path("a.doc")};
    if (docx) {
        expected.push_back(tree.Path("c.DOCX"));
    }
    // A dropped folder adds its documents, with those of its subfolders, whatever its name.
    expected.insert(expected.end(),
                    {tree.Path("folder/inside.doc"), tree.Path("folder.doc/inside.doc"),
                     tree.Path("~$d.doc"), tree.Path("文件😀.Doc")});
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(Count(), CountText(expected.size()));
    EXPECT_EQ(Processing(), "");
}

// Runs the test once with docx support off and once with it on.
INSTANTIATE_TEST_SUITE_P(DocxSupported, DropTest, ::testing::Bool());

TEST_F(FileListCommandsTest, DropsWithoutFilesOrWithoutCopyAreRefused) {
    QMimeData text;
    text.setText(QStringLiteral("/d/a.doc"));
    QMimeData web;
    web.setUrls({QUrl("ftp://host/a.doc")});
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/d/a.doc"))});

    // Plain text is refused even when it looks like a path, and so are URLs of which none is a
    // local file.
    EXPECT_FALSE(Drop(text));
    EXPECT_FALSE(Drop(web));
    // The file itself would be acceptable; the drag fails because its source offers only a move.
    EXPECT_FALSE(Drop(files, Qt::MoveAction));
    EXPECT_TRUE(Shown().empty());
    // Both labels keep their starting texts, so a refused drag does not even refresh.
    EXPECT_EQ(Count(), kInitialCountText);
    EXPECT_EQ(Processing(), kBusyText);
}

}  // namespace
}  // namespace inkveil::testing
