// FolderChoiceDialog, the folder browser and the real dialogs of the list commands, answered
// through the modal dialogs they show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <string>
#include <vector>

#include "filelist/open_dialog_text.h"
#include "filelist/widgets/file_list_dialogs.h"
#include "filelist/widgets/folder_choice_dialog.h"
#include "filelist/widgets/folder_chooser.h"
#include "modal.h"
#include "scratch_folder.h"

namespace inkveil::testing {
namespace {

using namespace std::string_literals;

// Types folder into the dialog's field, ticks the box as given, then leaves by how.
enum class Leave { kOK, kCancel, kCloseBox, kEscape };

// Called from an OnModal action, inside the dialog's own event loop, so each way out has to end
// the dialog or the caller's Ask would not return. A control that is not found makes ChildNamed
// throw, which OnModal reports as a test failure before it closes the dialog.
void FillAndLeave(QWidget& dialog, const QString& folder, bool tick, Leave how) {
    ChildNamed<QLineEdit>(dialog, "txtFolder").setText(folder);
    ChildNamed<QCheckBox>(dialog, "ChkSubdir").setChecked(tick);
    switch (how) {
        case Leave::kOK:
            ChildNamed<QPushButton>(dialog, "CmdOK").click();
            break;
        case Leave::kCancel:
            ChildNamed<QPushButton>(dialog, "CmdCancel").click();
            break;
        case Leave::kCloseBox:
            dialog.close();
            break;
        case Leave::kEscape:
            // Escape ends in QDialog::reject(), so calling it directly has the same effect without
            // a key event having to reach a focused window.
            static_cast<QDialog&>(dialog).reject();
            break;
    }
}

// OK hands back the text exactly as typed: " /data/docs " keeps both its spaces. The other ways
// out give an empty folder and a clear box whatever was entered. An empty folder alone therefore
// does not tell a cancel from OK on an empty field; the third row differs from the cancelled ones
// only in the box.
TEST(FolderChoiceDialog, ValuePairAfterOKCancelAndCloseBox) {
    struct Case {
        Leave how;
        QString typed;
        bool tick;
        std::string folder;
        bool subfolders;
    };
    const Case cases[] = {
        {Leave::kOK, "/data/docs", true, "/data/docs", true},
        {Leave::kOK, " /data/docs ", false, " /data/docs ", false},
        {Leave::kOK, "", true, "", true},
        {Leave::kCancel, "/data/docs", true, "", false},
        {Leave::kCloseBox, "/data/docs", true, "", false},
        {Leave::kEscape, "/data/docs", true, "", false},
    };
    for (const Case& c : cases) {
        // Queued before Ask, which blocks until the dialog is closed. Capturing c by reference
        // holds because the action runs while Ask is still waiting.
        OnModal([&](QWidget& dialog) { FillAndLeave(dialog, c.typed, c.tick, c.how); });
        const FolderChoice choice = FolderChoiceDialog::Ask(nullptr);
        EXPECT_EQ(choice.Folder, c.folder) << c.typed.toStdString();
        EXPECT_EQ(choice.IncludeSubfolders, c.subfolders) << c.typed.toStdString();
    }
}

// The first use leaves "/data" and a ticked box behind on OK; the second must open with neither.
TEST(FolderChoiceDialog, EachUseStartsAfresh) {
    OnModal([](QWidget& dialog) { FillAndLeave(dialog, "/data", true, Leave::kOK); });
    FolderChoiceDialog::Ask(nullptr);

    // Set to the opposite of what is expected, so that the checks below fail if the action never
    // gets to read the dialog.
    QString shownText = "not shown";
    bool shownTicked = true;
    QWidget* focus = nullptr;
    QString title;
    OnModal([&](QWidget& dialog) {
        shownText = ChildNamed<QLineEdit>(dialog, "txtFolder").text();
        shownTicked = ChildNamed<QCheckBox>(dialog, "ChkSubdir").isChecked();
        // Read before the click closes the dialog. focusWidget() tells which child holds the focus
        // within the dialog, even when its window is not the active one.
        focus = dialog.focusWidget();
        title = dialog.windowTitle();
        ChildNamed<QPushButton>(dialog, "CmdOK").click();
        if (focus != &ChildNamed<QPushButton>(dialog, "CmdOK")) {
            ADD_FAILURE() << "the dialog opens without the focus on OK";
        }
    });
    const FolderChoice choice = FolderChoiceDialog::Ask(nullptr);
    EXPECT_EQ(shownText, "");
    EXPECT_FALSE(shownTicked);
    EXPECT_EQ(title, QStringLiteral("选择目录："));
    EXPECT_EQ(choice.Folder, "");
}

TEST(FolderChoiceDialog, ControlsAndTabOrder) {
    FolderChoiceDialog dialog;
    EXPECT_EQ(ChildNamed<QLabel>(dialog, "Label1").text(), QStringLiteral("添加文档的目录："));
    EXPECT_EQ(ChildNamed<QCheckBox>(dialog, "ChkSubdir").text(),
              QStringLiteral("包括该目录子目录中的文档"));
    EXPECT_EQ(ChildNamed<QPushButton>(dialog, "CmdCancel").text(), QStringLiteral("取消"));
    EXPECT_EQ(ChildNamed<QPushButton>(dialog, "CmdOK").text(), QStringLiteral("确定"));
    EXPECT_TRUE(ChildNamed<QToolButton>(dialog, "CmdFolder").text().isEmpty());
    EXPECT_EQ(dialog.size(), QSize(300, 137));

    // The focus chain is a ring, so starting at CmdOK decides where the list begins. The limit of
    // 20 collected names ends the loop if the ring does not lead back to its start.
    std::vector<QString> order;
    QWidget* start = &ChildNamed<QPushButton>(dialog, "CmdOK");
    QWidget* widget = start;
    do {
        // The chain also holds widgets that Tab passes over, such as labels. TabFocus is one bit
        // of the policy, and StrongFocus contains it too, so this has to be a mask and not a
        // comparison.
        if (widget->focusPolicy() & Qt::TabFocus) {
            order.push_back(widget->objectName());
        }
        widget = widget->nextInFocusChain();
    } while (widget != start && order.size() < 20);
    EXPECT_EQ(order,
              (std::vector<QString>{"CmdOK", "CmdCancel", "txtFolder", "CmdFolder", "ChkSubdir"}));
}

TEST(FolderChoiceDialog, BrowseButtonPutsTheBrowsersResultIntoTheField) {
    std::vector<std::string> answers{"/picked/folder", ""};
    std::vector<FolderChooser> asked;
    FolderChoiceDialog dialog(nullptr, [&](FolderChooser& browser) {
        // Copied before Folder is overwritten, so asked keeps what the dialog passed in. The size
        // after the push picks the answer: 1 - 1 = 0 for the first click, 2 - 1 = 1 for the
        // second; a third call would make at() throw.
        asked.push_back(browser);
        browser.Folder = answers.at(asked.size() - 1);
    });
    auto& field = ChildNamed<QLineEdit>(dialog, "txtFolder");
    auto& browse = ChildNamed<QToolButton>(dialog, "CmdFolder");

    field.setText("/typed");
    browse.click();
    EXPECT_EQ(field.text(), "/picked/folder");
    browse.click();  // cancelled: the field is emptied
    EXPECT_EQ(field.text(), "");

    // An ASSERT, because the lines below index into asked.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Caption, "请选择一个文件夹");
    EXPECT_EQ(asked[0].Flags, 0);
    EXPECT_EQ(asked[0].hwnd, dialog.winId());
    // The text "/typed" in the field is not passed on as a folder to start from.
    EXPECT_EQ(asked[0].Folder, "");
}

// An empty caption falls back to "Select a Folder...". Folder is purely a result: the old
// "/left/from/before" is gone after a cancel just as after a choice.
TEST(FolderChooser, ShowsTheFolderChooserWithItsCaption) {
    ScratchFolder tree;
    tree.MakeFolder("chosen");
    const QString chosen = QString::fromStdString(tree.Path("chosen"));
    struct Case {
        std::string caption;
        QString title;
        bool choose;
        std::string folder;
    };
    const Case cases[] = {
        {"", "Select a Folder...", false, ""},
        {"请选择一个文件夹", "请选择一个文件夹", true, tree.Path("chosen")},
    };
    for (const Case& c : cases) {
        FolderChooser browser;
        browser.Caption = c.caption;
        browser.Folder = "/left/from/before";
        QString title;
        OnModal([&](QWidget& modal) {
            title = modal.windowTitle();
            auto& chooser = dynamic_cast<QFileDialog&>(modal);
            if (c.choose) {
                chooser.setDirectory(chosen);
                // accept() is protected in QFileDialog but public in QDialog, hence the cast; the
                // call is virtual, so the file dialog's own version still runs. No name is
                // entered, so the folder being shown is the one chosen.
                static_cast<QDialog&>(chooser).accept();
            } else {
                chooser.reject();
            }
        });
        browser.GetFolder();
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(browser.Folder, c.folder);
    }
}

TEST(QtFileListDialogs, OpenDialogGivesTheChosenFilesText) {
    ScratchFolder tree;
    tree.Write("a.doc", "");
    tree.Write("B.DOC", "");
    QWidget owner;
    QtFileListDialogs dialogs;
    QString title;
    OnModal([&](QWidget& modal) {
        title = modal.windowTitle();
        auto& chooser = dynamic_cast<QFileDialog&>(modal);
        chooser.setDirectory(QString::fromStdString(tree.Path()));
        // fileNameEdit is the name field inside Qt's own file dialog; a native one has no such
        // child. Quotes around each name let one line select several files.
        ChildNamed<QLineEdit>(modal, "fileNameEdit").setText("\"B.DOC\" \"a.doc\"");
        static_cast<QDialog&>(chooser).accept();
    });
    const std::string text = dialogs.OpenFiles(owner, "新增", "WORD文件(*.doc)|*.doc");
    EXPECT_EQ(title, QStringLiteral("新增"));
    // The order typed is kept, B.DOC before a.doc, not sorted.
    EXPECT_EQ(ChosenPaths(text),
              (std::vector<std::string>{tree.Path("B.DOC"), tree.Path("a.doc")}));

    // A cancel gives the empty text, which ChosenPaths splits into no paths at all.
    OnModal([](QWidget& modal) { dynamic_cast<QFileDialog&>(modal).reject(); });
    EXPECT_EQ(dialogs.OpenFiles(owner, "新增", "WORD文件(*.doc)|*.doc"), "");
}

TEST(QtFileListDialogs, QuestionIsAskedUnderTheApplicationTitle) {
    QWidget owner;
    QtFileListDialogs dialogs;
    for (const bool yes : {true, false}) {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        OnModal([&](QWidget& modal) {
            auto& box = dynamic_cast<QMessageBox&>(modal);
            title = box.windowTitle();
            text = box.text();
            icon = box.icon();
            // button() returns null for a standard button the box lacks, so this relies on both
            // Yes and No being there.
            box.button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(dialogs.AskYesNo(owner, "确定要清空处理列表吗？"), yes);
        EXPECT_EQ(title, "Inkveil");
        EXPECT_EQ(text, QStringLiteral("确定要清空处理列表吗？"));
        EXPECT_EQ(icon, QMessageBox::Question);
    }
}

// Each selection must come back unchanged, order included. The row with "/x/ab" and "/x/a" guards
// against comparing characters instead of folders: both paths begin with "/x/a", yet the folder
// they share is "/x".
TEST(DialogTextFromSelection, RoundTripsThroughChosenPaths) {
    const std::vector<QStringList> selections{
        {},
        {"/docs/a.doc"},
        {"/docs/a.doc", "/docs/b.doc"},
        {"/a.doc", "/b.doc"},
        {"/x/s/a.doc", "/x/t/b.doc", "/x/t/u/c.doc"},
        {"/x/ab/a.doc", "/x/a/b.doc"},
        {"/d/文件😀.doc", "/d/a?b.doc"},
    };
    for (const QStringList& selection : selections) {
        std::vector<std::string> paths;
        for (const QString& file : selection) {
            paths.push_back(QDir::toNativeSeparators(file).toStdString());
        }
        EXPECT_EQ(ChosenPaths(DialogTextFromSelection(selection)), paths)
            << selection.join(' ').toStdString();
    }
    // Pins the text itself for files in the root: the folder "/", then a NUL before each name. The
    // s suffix keeps the NULs inside the literal; as a plain C string it would end at the first
    // one.
    EXPECT_EQ(DialogTextFromSelection({"/a.doc", "/b.doc"}),
              QDir::toNativeSeparators("/").toStdString() + "\0a.doc\0b.doc"s);
}

// Where file names are matched by case, each letter turns into a pair, so "doc" becomes
// "[dD][oO][cC]"; on Windows the pattern stays as it is. The description is kept whole, its own
// parentheses included, and semicolons between patterns become spaces.
TEST(QtNameFilter, PatternsMatchInAnyCase) {
#ifdef _WIN32
    const QString doc = "*.doc";
    const QString docx = "*.docx";
#else
    const QString doc = "*.[dD][oO][cC]";
    const QString docx = "*.[dD][oO][cC][xX]";
#endif
    EXPECT_EQ(QtNameFilter("WORD文件(*.doc)|*.doc"), "WORD文件(*.doc) (" + doc + ")");
    EXPECT_EQ(QtNameFilter("WORD文件(*.doc;*.docx)|*.doc;*.docx"),
              "WORD文件(*.doc;*.docx) (" + doc + " " + docx + ")");
}

}  // namespace
}  // namespace inkveil::testing
