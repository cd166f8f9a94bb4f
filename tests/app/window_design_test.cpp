// The window as designed: every control with its name, kind, caption, place and initial state.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/default_log_path.h"
#include "app/twips.h"
#include "window_fixture.h"

namespace inkveil::testing {

using inkveil::app::DefaultLogPath;
using inkveil::app::MainWindow;
using inkveil::app::PixelsToTwips;
using inkveil::app::TwipsRect;
using inkveil::app::TwipsToPixels;

namespace {

// None marks a control without a check state. The table test reads isChecked() only for the other
// two values, so these belong only on rows whose control is a QAbstractButton.
enum class Check { None, Checked, Unchecked };

// One row of the design table. The table test looks the control up by Name and compares the
// remaining fields with the started window.
struct DesignedControl {
    const char* Name;
    // Tested with inherits(), so a base class will do: the row of Line1 asks for no more than a
    // QFrame.
    const char* Kind;  // a class the control inherits
    // nullptr leaves the caption uncompared, while "" demands an empty one. Use nullptr for text
    // that depends on the machine or the run, such as the font in CmbFont or the path in txtLog.
    const char* Caption;
    // The control's own flag, apart from its parent's: Command2 is disabled although Picture1,
    // which holds it, is enabled.
    bool Enabled;
    // Whether a check box or option button starts checked; this is independent of Enabled, as
    // Check2 starts checked but disabled.
    Check State;
};

// Enabled is the control's own state after start-up with nothing stored: no operation is
// chosen, so no setting is enabled.
const DesignedControl kDesign[] = {
    {"Frame1", "QGroupBox", "待处理文件", true, Check::None},
    {"CmdFileOp_0", "QPushButton", "添加文件", true, Check::None},
    {"CmdFileOp_1", "QPushButton", "添加目录", true, Check::None},
    {"CmdFileOp_2", "QPushButton", "移除文件", true, Check::None},
    {"CmdFileOp_3", "QPushButton", "全部清空", true, Check::None},
    {"ListView2", "QTreeWidget", "", true, Check::None},
    {"Frame2", "QGroupBox", "水印", true, Check::None},
    {"Line1", "QFrame", "", true, Check::None},
    {"Line2", "QFrame", "", true, Check::None},
    {"OptPicWatermark", "QRadioButton", "设置图片水印：", true, Check::Unchecked},
    {"Label1", "QLabel", "选择图片...", false, Check::None},
    {"txtPic", "QLineEdit", "", false, Check::None},
    {"Label2", "QLabel", "缩放：", false, Check::None},
    {"CmbScale", "QComboBox", "自动", false, Check::None},
    {"txtPercent", "QLineEdit", "", false, Check::None},
    {"lblPercent", "QLabel", "%", false, Check::None},
    {"Check2", "QCheckBox", "冲蚀", false, Check::Checked},
    {"OptTxtWatermark", "QRadioButton", "设置文字水印：", true, Check::Unchecked},
    {"Label3", "QLabel", "文字：", false, Check::None},
    {"CmbText", "QComboBox", "公司绝密", false, Check::None},
    {"Label4", "QLabel", "字体：", false, Check::None},
    {"CmbFont", "QComboBox", nullptr, false, Check::None},
    {"Label5", "QLabel", "尺寸：", false, Check::None},
    {"CmbSize", "QComboBox", "自动适应页面", false, Check::None},
    {"Label7", "QLabel", "颜色：", false, Check::None},
    {"Picture1", "QFrame", "", true, Check::None},
    {"Command2", "QToolButton", "▼", false, Check::None},
    {"Label6", "QLabel", "版式：", false, Check::None},
    {"Frame7", "QFrame", "", false, Check::None},
    {"OptTxtStyleH", "QRadioButton", "水平", false, Check::Unchecked},
    {"OptTxtStyleR", "QRadioButton", "斜式", false, Check::Checked},
    {"ChkTransparent", "QCheckBox", "半透明", false, Check::Checked},
    {"ChkReplace", "QCheckBox", "替换原有水印", false, Check::Unchecked},
    {"OptNoWatermark", "QRadioButton", "无水印（清除原有填充效果）", true, Check::Unchecked},
    {"ChkClearTextEffect", "QCheckBox", "清除文档所有艺术字效果", false, Check::Unchecked},
    {"ChkClearPicture", "QCheckBox", "清除文档所有插入图片", false, Check::Unchecked},
    {"ChkClearAllShapes", "QCheckBox", "清除页眉页脚所有图形", false, Check::Unchecked},
    {"optDeletePic", "QRadioButton", "删除指定长宽尺寸的图片：", true, Check::Unchecked},
    {"lblDeletePicHeight", "QLabel", "高度（厘米）：", false, Check::None},
    {"txtHeight", "QLineEdit", "", false, Check::None},
    {"lblDeletePicWidth", "QLabel", "宽度（厘米）：", false, Check::None},
    {"txtWidth", "QLineEdit", "", false, Check::None},
    {"Frame5", "QGroupBox", "选  项", true, Check::None},
    {"Check1", "QCheckBox", "处理时的异常记录到文件：", true, Check::Checked},
    {"txtLog", "QLineEdit", nullptr, true, Check::None},
    {"Command1", "QPushButton", "...", true, Check::None},
    {"ChkDocxFromDoc", "QCheckBox", "将 .doc 另存为 .docx", true, Check::Unchecked},
    {"Frame4", "QGroupBox", "进  度", true, Check::None},
    {"lblInput", "QLabel", "待处理文件：0项", true, Check::None},
    {"lblProcessing", "QLabel", "", true, Check::None},
    {"prgRun", "QProgressBar", nullptr, true, Check::None},
    {"Frame3", "QGroupBox", "", true, Check::None},
    {"CmdDo", "QPushButton", "批量设置", false, Check::None},
    {"CmdExit", "QPushButton", "退出", true, Check::None},
    {"Frame8", "QGroupBox", "预览", true, Check::None},
    {"picPreview", "QWidget", nullptr, true, Check::None},
    {"Frame6", "QGroupBox", "关于", true, Check::None},
    {"WebBrowser1", "QTextBrowser", nullptr, true, Check::None},
};

// Finds the text a control shows by trying the Qt classes that have one. The classes tried do not
// derive from one another, so the order of the casts does not matter.
QString CaptionOf(const QWidget& control) {
    if (const auto* box = qobject_cast<const QGroupBox*>(&control))
        return box->title();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(&control))
        return edit->text();
    // For a list the caption is the chosen entry, so the table also fixes the initial choice:
    // CmbScale must start at "自动".
    if (const auto* list = qobject_cast<const QComboBox*>(&control))
        return list->currentText();
    // Trees, plain frames and the like have no caption. The null string returned here compares
    // equal to the empty one, so a row with "" passes for them.
    return {};
}

// Collects the entries from index 0 upwards, so that comparing the result with a QStringList
// checks order and number as well as the texts.
QStringList ItemsOf(const QComboBox& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    return items;
}

using WindowDesignTest = WindowTest;

// Walks the whole table in one test. A wrong property is reported and the walk goes on, but a
// missing control makes Control throw, which ends the test at that row.
TEST_F(WindowDesignTest, EveryControlHasItsNameKindCaptionAndInitialState) {
    StartWindow();
    for (const DesignedControl& designed : kDesign) {
        // Adds the control's name to every failure inside the loop; without it a message would not
        // tell which row failed.
        SCOPED_TRACE(designed.Name);
        QWidget& control = Control<QWidget>(designed.Name);
        EXPECT_TRUE(control.inherits(designed.Kind)) << control.metaObject()->className();
        if (designed.Caption != nullptr) {
            EXPECT_EQ(CaptionOf(control), QString::fromUtf8(designed.Caption));
        }
        // isEnabled() would also be false for an enabled child of a disabled parent. Asking
        // relative to the parent gives the control's own flag, which is what the table holds.
        EXPECT_EQ(control.isEnabledTo(control.parentWidget()), designed.Enabled);
        if (designed.State != Check::None) {
            // The cast yields null for anything but a button. It is dereferenced unchecked because
            // the rows with a state are all check boxes or option buttons.
            EXPECT_EQ(qobject_cast<QAbstractButton*>(&control)->isChecked(),
                      designed.State == Check::Checked);
        }
    }
}

// The places the design gives the window's frames and its main fields, checked by hand against
// it; the other controls are placed by the rules of the tests that follow.
TEST_F(WindowDesignTest, FramesAndMainFieldsStandWhereTheDesignPutsThem) {
    StartWindow();
    // Each rectangle is left, top, width and height in twips. At 15 twips to the pixel, Frame1
    // stands at 4, 8 and is 677 by 197 pixels.
    const std::pair<const char*, QRect> designed[] = {
        {"Frame1", TwipsRect(60, 120, 10155, 2955)},
        {"CmdFileOp_0", TwipsRect(120, 300, 915, 375)},
        {"ListView2", TwipsRect(1260, 180, 8775, 2655)},
        {"Frame2", TwipsRect(60, 3180, 10155, 3075)},
        {"Line1", TwipsRect(240, 1860, 9780, 30)},
        {"Line2", TwipsRect(240, 2520, 9780, 30)},
        {"CmbScale", TwipsRect(1080, 1020, 1395, 300)},
        {"CmbText", TwipsRect(5880, 660, 1695, 300)},
        {"txtHeight", TwipsRect(4200, 2640, 735, 315)},
        {"Frame5", TwipsRect(60, 6420, 10155, 675)},
        {"Frame4", TwipsRect(60, 7200, 10155, 615)},
        {"Frame3", TwipsRect(60, 7860, 10155, 555)},
        {"CmdDo", TwipsRect(4620, 120, 1575, 375)},
    };
    for (const auto& [name, geometry] : designed) {
        // geometry() counts from the parent's top left corner, so a control inside a frame is
        // given relative to that frame and not to the window.
        EXPECT_EQ(Control<QWidget>(name).geometry(), geometry) << name;
    }
}

// The part of a control that shows: a label's, a check box's or an option button's box may reach
// past its text, which stands at its left and in its middle; a full-width colon at the end of a
// caption is drawn in the left half of its place.
QRect Shown(const QWidget& control) {
    // A class without a text property gives an empty string here, which keeps the lookup harmless
    // for frames and lists.
    const QString text = control.property("text").toString();
    QSize size = control.size();
    if (qobject_cast<const QLabel*>(&control) != nullptr && !text.isEmpty()) {
        int advance = control.fontMetrics().horizontalAdvance(text);
        if (text.endsWith(QStringLiteral("："))) {
            // With a glyph 12 pixels wide, "缩放：" advances 36 pixels but counts as 30, since the
            // right half of the colon's place is blank.
            advance -= control.fontMetrics().horizontalAdvance(QStringLiteral("：")) / 2;
        }
        // boundedTo takes the smaller value in each direction: a label wider than its text shrinks
        // to the text, and text wider than its label counts only as far as the label reaches.
        size = size.boundedTo({advance, control.fontMetrics().height()});
    } else if (qobject_cast<const QAbstractButton*>(&control) != nullptr &&
               !control.inherits("QPushButton")) {
        // The minimum size hint covers the indicator and the text, so the blank rest of a check
        // box or option button is dropped. Push buttons are left out because their border fills
        // the whole box.
        size = size.boundedTo(control.minimumSizeHint());
    }
    QRect shown(control.pos(), size);
    // Centres the reduced height in the control's box: 12 pixels of text in a box 20 high start 4
    // pixels below its top. The left edge stays where it is.
    shown.moveTop(control.y() + (control.height() - size.height()) / 2);
    return shown;
}

// Uses full boxes for the container and only the visible parts for the neighbours, since a label's
// blank end may lie under the next control. Hidden controls such as txtPercent are checked too, as
// their geometry counts whether they show or not.
TEST_F(WindowDesignTest, EveryControlLiesInsideItsContainerAndClearOfItsNeighbours) {
    StartWindow();
    std::vector<const QWidget*> controls;
    for (const DesignedControl& designed : kDesign) {
        controls.push_back(&Control<QWidget>(designed.Name));
    }
    for (const QWidget* control : controls) {
        const QWidget* container = control->parentWidget();
        // The container's rectangle starts at 0, 0 because the control's geometry is given in the
        // container's coordinates.
        EXPECT_TRUE(QRect(QPoint(), container->size()).contains(control->geometry()))
            << control->objectName().toStdString() << " in "
            << container->objectName().toStdString();
        for (const QWidget* other : controls) {
            // Positions can be compared only between children of the same parent. Controls in
            // different frames are therefore skipped, as is the control itself.
            if (other == control || other->parentWidget() != container) {
                continue;
            }
            EXPECT_FALSE(Shown(*control).intersects(Shown(*other)))
                << control->objectName().toStdString() << " runs into "
                << other->objectName().toStdString();
        }
    }
}

// A caption stands on its field's row and ends before the field begins; so does a field before
// what follows it on the row.
TEST_F(WindowDesignTest, CaptionsAndFieldsShareTheirRows) {
    StartWindow();
    // Each pair names the left control first. Longer rows are chained through shared members:
    // Label2 before CmbScale, CmbScale before txtPercent, txtPercent before lblPercent.
    const std::pair<const char*, const char*> rows[] = {
        {"Label1", "txtPic"},
        {"Label2", "CmbScale"},
        {"CmbScale", "txtPercent"},
        {"txtPercent", "lblPercent"},
        {"Label3", "CmbText"},
        {"CmbText", "Label4"},
        {"Label4", "CmbFont"},
        {"Label5", "CmbSize"},
        {"CmbSize", "Label7"},
        {"Label7", "Picture1"},
        {"Label6", "Frame7"},
        {"Check2", "ChkReplace"},
        {"OptNoWatermark", "ChkClearTextEffect"},
        {"ChkClearTextEffect", "ChkClearPicture"},
        {"optDeletePic", "lblDeletePicHeight"},
        {"lblDeletePicHeight", "txtHeight"},
        {"txtHeight", "lblDeletePicWidth"},
        {"lblDeletePicWidth", "txtWidth"},
        {"Check1", "txtLog"},
        {"txtLog", "Command1"},
        {"Command1", "ChkDocxFromDoc"},
        {"lblInput", "lblProcessing"},
        {"lblProcessing", "prgRun"},
        {"CmdDo", "CmdExit"},
    };
    constexpr int kSameRow = 4;  // pixels between the middles of two controls of one row
    for (const auto& [first, second] : rows) {
        const QWidget& left = Control<QWidget>(first);
        const QWidget& right = Control<QWidget>(second);
        // Middles are compared, not tops, because a label and the field beside it may differ in
        // height and still stand on one row.
        EXPECT_LE(std::abs(left.geometry().center().y() - right.geometry().center().y()), kSameRow)
            << first << " and " << second;
        // right() is the last column inside a rectangle, so the comparison lets the two share at
        // most one pixel column.
        EXPECT_LE(Shown(left).right(), Shown(right).left()) << first << " and " << second;
    }
}

// The watermark frame's separators part the operations: the picture's and the text's settings
// side by side above the first, the removal's between them, the deletion's below the second;
// each operation's settings right of or below its option button.
TEST_F(WindowDesignTest, EachOperationsSettingsLieInItsBandOfTheWatermarkFrame) {
    StartWindow();
    // The separators' positions are read from the window and not repeated from the design, so the
    // bands follow if the lines are moved. Lines, option buttons and settings are all measured in
    // the coordinates of Frame2.
    const int line1 = Control<QWidget>("Line1").y();
    const int line2 = Control<QWidget>("Line2").y();
    const int bottom = Control<QWidget>("Frame2").height();
    const int textColumn = Control<QWidget>("OptTxtWatermark").x();
    // One operation's option button, its settings and the area they must stay in. top and left
    // belong to the area, bottom and right lie just outside it. Only direct children of Frame2 can
    // be listed: Command2 and OptTxtStyleH count from their own parents, so Picture1 and Frame7
    // stand for them.
    struct Band {
        const char* option;
        std::vector<const char*> settings;
        int top, bottom, left, right;
    };
    const int width = Control<QWidget>("Frame2").width();
    const Band bands[] = {
        {"OptPicWatermark",
         {"Label1", "txtPic", "Label2", "CmbScale", "txtPercent", "lblPercent", "Check2",
          "ChkReplace"},
         0,
         line1,
         0,
         textColumn},
        {"OptTxtWatermark",
         {"Label3", "CmbText", "Label4", "CmbFont", "Label5", "CmbSize", "Label7", "Picture1",
          "Label6", "Frame7", "ChkTransparent"},
         0,
         line1,
         textColumn,
         width},
        {"OptNoWatermark",
         {"ChkClearTextEffect", "ChkClearPicture", "ChkClearAllShapes"},
         line1 + 1,
         line2,
         0,
         width},
        {"optDeletePic",
         {"lblDeletePicHeight", "txtHeight", "lblDeletePicWidth", "txtWidth"},
         line2 + 1,
         bottom,
         0,
         width},
    };
    for (const Band& band : bands) {
        // A QRect built from two points includes both, hence the minus one. With Line1 at 124 and
        // Line2 at 168, the upper bands cover rows 0 to 123 and the middle one rows 125 to 167.
        const QRect area(QPoint(band.left, band.top), QPoint(band.right - 1, band.bottom - 1));
        const QRect option = Control<QWidget>(band.option).geometry();
        EXPECT_TRUE(area.contains(option)) << band.option;
        for (const char* name : band.settings) {
            const QRect setting = Control<QWidget>(name).geometry();
            EXPECT_TRUE(area.contains(setting)) << name << " outside the band of " << band.option;
            // A setting passes if it starts below the option button or further right than the
            // button's left edge. One at the same left edge must therefore stand on a lower row.
            EXPECT_TRUE(setting.top() > option.bottom() || setting.left() > option.right() ||
                        setting.left() > option.left())
                << name << " before " << band.option;
        }
    }
}

// Takes the distance between the first two buttons as the measure for the others, then checks the
// two columns of frames against the frame at the top of each.
TEST_F(WindowDesignTest, FileButtonsAndFramesAreAlignedAndEvenlySpaced) {
    StartWindow();
    const QRect first = Control<QWidget>("CmdFileOp_0").geometry();
    const QRect second = Control<QWidget>("CmdFileOp_1").geometry();
    const int step = second.top() - first.top();
    // A step larger than the height leaves at least one free pixel row between two buttons.
    EXPECT_GT(step, first.height());
    for (int index = 1; index < 4; ++index) {
        const QByteArray name = "CmdFileOp_" + QByteArray::number(index);
        // Comparing whole rectangles checks left edge, width and height along with the spacing.
        // Index 1 defined the step, so for it only those three can fail.
        EXPECT_EQ(Control<QWidget>(name.constData()).geometry(), first.translated(0, index * step))
            << name.constData();
    }
    // Beside the buttons, the list takes the rest of the frame.
    EXPECT_LT(first.right(), Control<QWidget>("ListView2").x());
    // Two columns of frames, one below the other in each, the right one beside the left one.
    const std::vector<std::vector<const char*>> columns = {
        {"Frame1", "Frame2", "Frame5", "Frame4", "Frame3"}, {"Frame8", "Frame6"}};
    for (const auto& column : columns) {
        const QRect top = Control<QWidget>(column.front()).geometry();
        for (std::size_t i = 1; i < column.size(); ++i) {
            const QRect above = Control<QWidget>(column[i - 1]).geometry();
            const QRect frame = Control<QWidget>(column[i]).geometry();
            EXPECT_EQ(frame.left(), top.left()) << column[i];
            EXPECT_EQ(frame.width(), top.width()) << column[i];
            // bottom() is the last row inside the upper frame, so frames that touch pass and
            // frames that overlap do not. By the design Frame1 ends at 3075 twips and Frame2
            // starts at 3180, a gap of 7 pixels.
            EXPECT_LT(above.bottom(), frame.top()) << column[i];
        }
    }
    EXPECT_LT(Control<QWidget>("Frame1").geometry().right(), Control<QWidget>("Frame8").x());
    EXPECT_EQ(Control<QWidget>("Frame8").y(), Control<QWidget>("Frame1").y());
    // The preview and the info page fill their frames, with equal margins on either side.
    for (const char* name : {"picPreview", "WebBrowser1"}) {
        const QWidget& panel = Control<QWidget>(name);
        // The right margin is the parent's width less right() less one, because right() is the
        // panel's last column. In a parent 197 wide, a panel at 8 that is 181 wide has right() 188
        // and so 8 pixels on both sides.
        EXPECT_EQ(panel.x(), panel.parentWidget()->width() - panel.geometry().right() - 1) << name;
    }
}

// The order matters as well as the texts, and the first entries of CmbScale, CmbText and CmbSize
// are the ones the design table expects to be chosen at the start.
TEST_F(WindowDesignTest, ListsHoldTheirItemsInOrder) {
    StartWindow();
    EXPECT_EQ(ItemsOf(Control<QComboBox>("CmbScale")),
              (QStringList{"自动", "页面大小", "500%", "200%", "150%", "100%", "50%", "自定义"}));
    EXPECT_EQ(ItemsOf(Control<QComboBox>("CmbText")),
              (QStringList{"公司绝密", "部门绝密", "请勿带出", "保密", "样本", "传阅"}));
    EXPECT_EQ(ItemsOf(Control<QComboBox>("CmbSize")),
              (QStringList{"自动适应页面", "二分之一页面", "四分之一页面"}));
    // Only the watermark text takes typed input; the scale and font lists allow nothing but their
    // entries.
    EXPECT_TRUE(Control<QComboBox>("CmbText").isEditable());
    EXPECT_FALSE(Control<QComboBox>("CmbScale").isEditable());
    EXPECT_FALSE(Control<QComboBox>("CmbFont").isEditable());
    const auto& list = Control<QTreeWidget>("ListView2");
    EXPECT_EQ(list.columnCount(), 1);
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral("文件"));
}

TEST_F(WindowDesignTest, WindowIsSizableWithMinimizeButNoMaximizeButton) {
    MainWindow& window = StartWindow();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Inkveil"));
    // The design's size where the screen allows, always inside its available area with room
    // for the title bar.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // 13305 by 8505 twips make the 887 by 567 pixels. On an available area of 800 by 600 the size
    // is cut to 784 by 552, each direction on its own.
    EXPECT_EQ(window.size(), QSize(887, 567).boundedTo(available.size() - QSize(16, 48)));
    // geometry() leaves out the window's border and title bar. The margins added here, 8 at the
    // left, right and bottom and 40 at the top, sum to the 16 and 48 taken off above.
    EXPECT_TRUE(available.contains(window.geometry().adjusted(-8, -40, 8, 8)));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes would fix the window's size, even with a border that can be
    // dragged.
    EXPECT_NE(window.minimumSize(), window.maximumSize());
}

// Gathers properties the design table has no column for: read-only state, font, cursor, nesting
// and visibility.
TEST_F(WindowDesignTest, PictureFieldIsReadOnlyAndTheLinkLooksLikeOne) {
    StartWindow();
    EXPECT_TRUE(Control<QLineEdit>("txtPic").isReadOnly());
    EXPECT_TRUE(Control<QLabel>("Label1").font().underline());
    EXPECT_EQ(Control<QLabel>("Label1").cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Control<QToolButton>("Command2").parentWidget()->objectName(), "Picture1");
    EXPECT_EQ(Control<QRadioButton>("OptTxtStyleH").parentWidget()->objectName(), "Frame7");
    // isHidden() tells whether the control itself was hidden. isVisible() would be false for every
    // control as long as the window is not shown, and so prove nothing.
    EXPECT_TRUE(Control<QLabel>("lblPercent").isHidden());
    EXPECT_TRUE(Control<QLineEdit>("txtPercent").isHidden());
}

TEST_F(WindowDesignTest, SongFontStandsInForTheWindowFontWhereItIsMissing) {
    MainWindow& window = ShowWindow();
    // font() returns the family that was asked for, even on a machine that lacks it. What is
    // really used for drawing is checked separately below.
    EXPECT_EQ(window.font().family(), QStringLiteral("宋体"));
    EXPECT_EQ(window.font().pointSize(), 9);
    EXPECT_EQ(Control<QLabel>("lblPercent").font().pointSize(), 12);
    // QFontInfo reports the font that Qt matched to the request. Either name of the font itself
    // will do, or a substitute whose family name contains "Serif CJK SC".
    const QString drawnWith = QFontInfo(Control<QLabel>("Label3").font()).family();
    EXPECT_TRUE(drawnWith == QStringLiteral("宋体") || drawnWith == QStringLiteral("SimSun") ||
                drawnWith.contains(QStringLiteral("Serif CJK SC")))
        << drawnWith.toStdString();
}

TEST_F(WindowDesignTest, LogPathDefaultsToTheDataFolderWhichIsCreated) {
    StartWindow();
    // filePath joins with forward slashes while the field shows the platform's own, so the
    // expected path is converted before the comparison.
    EXPECT_EQ(Control<QLineEdit>("txtLog").text(),
              QDir::toNativeSeparators(folder_.filePath(QStringLiteral("data/Inkveil.log"))));
    // The fixture only names this folder in the options and does not create it, so its presence
    // shows that starting the window did.
    EXPECT_TRUE(QFileInfo(folder_.filePath(QStringLiteral("data"))).isDir());
}

TEST(DefaultLogPath, LiesInThePerUserDataFolder) {
    // Test mode redirects the standard locations to separate test folders, which keeps the user's
    // real data folder out of the test. It must be on before the expected path is built, or the
    // two paths would differ.
    QStandardPaths::setTestModeEnabled(true);
    const QString userFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/Inkveil");
    EXPECT_EQ(DefaultLogPath(),
              QDir::toNativeSeparators(userFolder + QStringLiteral("/Inkveil.log")));
    EXPECT_TRUE(QFileInfo(userFolder).isDir());
    // The switch holds for the whole process, so it is put back for the tests that follow. The
    // checks above are EXPECTs, which do not return on failure, so this line is still reached.
    QStandardPaths::setTestModeEnabled(false);
}

// Beyond the design size the list takes two thirds of the extra width and all of the extra
// height, the right-hand panels the rest of the width; the controls at the right edges move
// along.
TEST_F(WindowDesignTest, GrowingTheWindowGrowsTheListAndThePanels) {
    MainWindow& window = ShowWindow();
    window.resize(TwipsToPixels(13305) + 300, TwipsToPixels(8505) + 120);
    // Lets the pending resize and layout events run; the geometries read below could otherwise
    // still be the old ones.
    QApplication::processEvents();
    const auto& list = Control<QTreeWidget>("ListView2");
    // Of the 300 extra pixels in width the list gets 200, and it gets all 120 in height. Its top
    // left corner stays.
    EXPECT_EQ(list.geometry(), TwipsRect(1260, 180, 8775, 2655).adjusted(0, 0, 200, 120));
    // The column is 100 twips narrower than the list. At 785 pixels the list is 11775 twips wide,
    // which leaves 11675, or about 778 pixels.
    EXPECT_EQ(list.columnWidth(0), TwipsToPixels(PixelsToTwips(list.width()) - 100));
    EXPECT_EQ(Control<QWidget>("Frame3").y(), TwipsToPixels(7860) + 120);
    EXPECT_EQ(Control<QWidget>("CmdExit").x(), TwipsToPixels(9060) + 200);
    // The log field grows by the same 200 pixels that the check box after it moves, so the space
    // between them stays as designed.
    EXPECT_EQ(Control<QWidget>("txtLog").width(), TwipsToPixels(4245) + 200);
    EXPECT_EQ(Control<QWidget>("ChkDocxFromDoc").x(), TwipsToPixels(7710) + 200);
    // The left edge moves by 200 and the right one by 300, so the panel gains 100 in width. Top
    // and bottom move by 60 and 120: the two panels share the extra height equally.
    EXPECT_EQ(Control<QWidget>("Frame6").geometry(),
              TwipsRect(10320, 4515, 2955, 3945).adjusted(200, 60, 300, 120));
    EXPECT_EQ(Control<QWidget>("picPreview").height(), TwipsToPixels(4020) + 60);
    // Nothing reaches past the window.
    for (const char* name : {"Frame1", "Frame2", "Frame3", "Frame6", "Frame8"}) {
        const QWidget& frame = Control<QWidget>(name);
        // A frame's own position counts from its parent, which need not be the window, so it is
        // mapped into window coordinates first.
        EXPECT_TRUE(QRect(QPoint(), window.size())
                        .contains(QRect(frame.mapTo(&window, QPoint()), frame.size())))
            << name;
    }
}

// Below the design size the controls keep their places and the window scrolls to each of them.
TEST_F(WindowDesignTest, ASmallWindowScrollsToEveryControl) {
    MainWindow& window = ShowWindow();
    window.resize(window.minimumSize());
    QApplication::processEvents();
    // Makes sure the minimum size really is smaller than the design; otherwise there would be
    // nothing to scroll and the rest would pass without testing it.
    EXPECT_LT(window.width(), TwipsToPixels(13305));
    auto& scroller = Control<QScrollArea>("scrWindow");
    EXPECT_EQ(Control<QWidget>("ListView2").geometry(), TwipsRect(1260, 180, 8775, 2655));
    for (const char* name : {"CmdDo", "CmdExit", "Command1", "WebBrowser1", "optDeletePic"}) {
        QWidget& control = Control<QWidget>(name);
        // Scrolls just far enough, with no extra margin. Each control starts from where the
        // previous one left the view, so the order also exercises scrolling back.
        scroller.ensureWidgetVisible(&control, 0, 0);
        QApplication::processEvents();
        const QRect shown(control.mapTo(scroller.viewport(), QPoint()), control.size());
        // Overlap with the viewport is enough, because a large control such as WebBrowser1 may not
        // fit into the small window as a whole.
        EXPECT_TRUE(scroller.viewport()->rect().intersects(shown)) << name;
    }
}

}  // namespace
}  // namespace inkveil::testing
