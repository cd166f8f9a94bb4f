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

#include "app/default_log_path.h"
#include "app/twips.h"
#include "window_fixture.h"

namespace inkveil::app::testing {
namespace {

enum class Check { None, Checked, Unchecked };

struct DesignedControl {
    const char* Name;
    const char* Kind;  // a class the control inherits
    const char* Caption;
    int Left, Top, Width, Height;  // twips, in the container
    bool Enabled;
    Check State;
};

// Enabled is the control's own state after start-up with nothing stored: no operation is
// chosen, so no setting is enabled.
const DesignedControl kDesign[] = {
    {"Frame1", "QGroupBox", "待处理文件", 60, 120, 10155, 2955, true, Check::None},
    {"CmdFileOp_0", "QPushButton", "添加文件", 120, 300, 915, 375, true, Check::None},
    {"CmdFileOp_1", "QPushButton", "添加目录", 120, 1020, 915, 375, true, Check::None},
    {"CmdFileOp_2", "QPushButton", "移除文件", 120, 1740, 915, 375, true, Check::None},
    {"CmdFileOp_3", "QPushButton", "全部清空", 120, 2460, 915, 375, true, Check::None},
    {"ListView2", "QTreeWidget", "", 1260, 180, 8775, 2655, true, Check::None},
    {"Frame2", "QGroupBox", "水印", 60, 3180, 10155, 3075, true, Check::None},
    {"Line1", "QFrame", "", 240, 1860, 9780, 30, true, Check::None},
    {"Line2", "QFrame", "", 240, 2520, 9780, 30, true, Check::None},
    {"OptPicWatermark", "QRadioButton", "设置图片水印：", 240, 300, 1695, 315, true,
     Check::Unchecked},
    {"Label1", "QLabel", "选择图片...", 480, 675, 990, 270, false, Check::None},
    {"txtPic", "QLineEdit", "", 1560, 720, 3315, 270, false, Check::None},
    {"Label2", "QLabel", "缩放：", 480, 1035, 540, 270, false, Check::None},
    {"CmbScale", "QComboBox", "自动", 1080, 1020, 1395, 300, false, Check::None},
    {"txtPercent", "QLineEdit", "", 2520, 1020, 495, 300, false, Check::None},
    {"lblPercent", "QLabel", "%", 3060, 1020, 240, 285, false, Check::None},
    {"Check2", "QCheckBox", "冲蚀", 480, 1470, 975, 255, false, Check::Checked},
    {"OptTxtWatermark", "QRadioButton", "设置文字水印：", 5160, 300, 2115, 375, true,
     Check::Unchecked},
    {"Label3", "QLabel", "文字：", 5340, 720, 615, 255, false, Check::None},
    {"CmbText", "QComboBox", "公司绝密", 5880, 660, 1695, 300, false, Check::None},
    {"Label4", "QLabel", "字体：", 7800, 675, 540, 270, false, Check::None},
    {"CmbFont", "QComboBox", nullptr, 8280, 660, 1635, 300, false, Check::None},
    {"Label5", "QLabel", "尺寸：", 5340, 1095, 540, 270, false, Check::None},
    {"CmbSize", "QComboBox", "自动适应页面", 5880, 1080, 1695, 300, false, Check::None},
    {"Label7", "QLabel", "颜色：", 7800, 1095, 540, 270, false, Check::None},
    {"Picture1", "QFrame", "", 8280, 1080, 1635, 315, true, Check::None},
    {"Command2", "QToolButton", "▼", 1320, 0, 255, 255, false, Check::None},
    {"Label6", "QLabel", "版式：", 5340, 1560, 675, 255, false, Check::None},
    {"Frame7", "QFrame", "", 5940, 1440, 1695, 375, false, Check::None},
    {"OptTxtStyleH", "QRadioButton", "水平", 120, 90, 795, 255, false, Check::Unchecked},
    {"OptTxtStyleR", "QRadioButton", "斜式", 960, 90, 735, 255, false, Check::Checked},
    {"ChkTransparent", "QCheckBox", "半透明", 7800, 1500, 975, 315, false, Check::Checked},
    {"ChkReplace", "QCheckBox", "替换原有水印", 1560, 1470, 1575, 255, false, Check::Unchecked},
    {"OptNoWatermark", "QRadioButton", "无水印（清除原有填充效果）", 240, 2040, 2955, 255, true,
     Check::Unchecked},
    {"ChkClearTextEffect", "QCheckBox", "清除文档所有艺术字效果", 3840, 1980, 2655, 255, false,
     Check::Unchecked},
    {"ChkClearPicture", "QCheckBox", "清除文档所有插入图片", 7020, 1980, 2655, 255, false,
     Check::Unchecked},
    {"ChkClearAllShapes", "QCheckBox", "清除页眉页脚所有图形", 3840, 2250, 2655, 255, false,
     Check::Unchecked},
    {"optDeletePic", "QRadioButton", "删除指定长宽尺寸的图片：", 240, 2700, 2625, 255, true,
     Check::Unchecked},
    {"lblDeletePicHeight", "QLabel", "高度（厘米）：", 2940, 2675, 1260, 270, false, Check::None},
    {"txtHeight", "QLineEdit", "", 4200, 2640, 735, 315, false, Check::None},
    {"lblDeletePicWidth", "QLabel", "宽度（厘米）：", 6240, 2655, 1260, 270, false, Check::None},
    {"txtWidth", "QLineEdit", "", 7500, 2640, 735, 315, false, Check::None},
    {"Frame5", "QGroupBox", "选  项", 60, 6420, 10155, 675, true, Check::None},
    {"Check1", "QCheckBox", "处理时的异常记录到文件：", 180, 225, 2580, 255, true, Check::Checked},
    {"txtLog", "QLineEdit", nullptr, 2790, 180, 4245, 330, true, Check::None},
    {"Command1", "QPushButton", "...", 7080, 180, 495, 315, true, Check::None},
    {"ChkDocxFromDoc", "QCheckBox", "将 .doc 另存为 .docx", 7710, 225, 2340, 255, true,
     Check::Unchecked},
    {"Frame4", "QGroupBox", "进  度", 60, 7200, 10155, 615, true, Check::None},
    {"lblInput", "QLabel", "待处理文件：0项", 180, 240, 3855, 315, true, Check::None},
    {"lblProcessing", "QLabel", "", 4140, 240, 3855, 315, true, Check::None},
    {"prgRun", "QProgressBar", nullptr, 8100, 240, 1935, 300, true, Check::None},
    {"Frame3", "QGroupBox", "", 60, 7860, 10155, 555, true, Check::None},
    {"CmdDo", "QPushButton", "批量设置", 4620, 120, 1575, 375, false, Check::None},
    {"CmdExit", "QPushButton", "退出", 9060, 120, 915, 375, true, Check::None},
    {"Frame8", "QGroupBox", "预览", 10320, 120, 2955, 4335, true, Check::None},
    {"picPreview", "QWidget", nullptr, 60, 240, 2835, 4020, true, Check::None},
    {"Frame6", "QGroupBox", "关于", 10320, 4515, 2955, 3945, true, Check::None},
    {"WebBrowser1", "QTextBrowser", nullptr, 60, 300, 2835, 3525, true, Check::None},
};

QString CaptionOf(const QWidget& control) {
    if (const auto* box = qobject_cast<const QGroupBox*>(&control))
        return box->title();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(&control))
        return edit->text();
    if (const auto* list = qobject_cast<const QComboBox*>(&control))
        return list->currentText();
    return {};
}

QStringList ItemsOf(const QComboBox& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    return items;
}

using WindowDesignTest = WindowTest;

TEST_F(WindowDesignTest, EveryControlHasItsNameKindCaptionPlaceAndInitialState) {
    StartWindow();
    for (const DesignedControl& designed : kDesign) {
        SCOPED_TRACE(designed.Name);
        QWidget& control = Control<QWidget>(designed.Name);
        EXPECT_TRUE(control.inherits(designed.Kind)) << control.metaObject()->className();
        if (designed.Caption != nullptr) {
            EXPECT_EQ(CaptionOf(control), QString::fromUtf8(designed.Caption));
        }
        EXPECT_EQ(control.geometry(),
                  TwipsRect(designed.Left, designed.Top, designed.Width, designed.Height));
        EXPECT_EQ(control.isEnabledTo(control.parentWidget()), designed.Enabled);
        if (designed.State != Check::None) {
            EXPECT_EQ(qobject_cast<QAbstractButton*>(&control)->isChecked(),
                      designed.State == Check::Checked);
        }
    }
}

TEST_F(WindowDesignTest, ListsHoldTheirItemsInOrder) {
    StartWindow();
    EXPECT_EQ(ItemsOf(Control<QComboBox>("CmbScale")),
              (QStringList{"自动", "页面大小", "500%", "200%", "150%", "100%", "50%", "自定义"}));
    EXPECT_EQ(ItemsOf(Control<QComboBox>("CmbText")),
              (QStringList{"公司绝密", "部门绝密", "请勿带出", "保密", "样本", "传阅"}));
    EXPECT_EQ(ItemsOf(Control<QComboBox>("CmbSize")),
              (QStringList{"自动适应页面", "二分之一页面", "四分之一页面"}));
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
    EXPECT_EQ(window.size(), QSize(887, 567).boundedTo(available.size() - QSize(16, 48)));
    EXPECT_TRUE(available.contains(window.geometry().adjusted(-8, -40, 8, 8)));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_NE(window.minimumSize(), window.maximumSize());
}

TEST_F(WindowDesignTest, PictureFieldIsReadOnlyAndTheLinkLooksLikeOne) {
    StartWindow();
    EXPECT_TRUE(Control<QLineEdit>("txtPic").isReadOnly());
    EXPECT_TRUE(Control<QLabel>("Label1").font().underline());
    EXPECT_EQ(Control<QLabel>("Label1").cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Control<QToolButton>("Command2").parentWidget()->objectName(), "Picture1");
    EXPECT_EQ(Control<QRadioButton>("OptTxtStyleH").parentWidget()->objectName(), "Frame7");
    EXPECT_TRUE(Control<QLabel>("lblPercent").isHidden());
    EXPECT_TRUE(Control<QLineEdit>("txtPercent").isHidden());
}

TEST_F(WindowDesignTest, SongFontStandsInForTheWindowFontWhereItIsMissing) {
    MainWindow& window = ShowWindow();
    EXPECT_EQ(window.font().family(), QStringLiteral("宋体"));
    EXPECT_EQ(window.font().pointSize(), 9);
    EXPECT_EQ(Control<QLabel>("lblPercent").font().pointSize(), 12);
    const QString drawnWith = QFontInfo(Control<QLabel>("Label3").font()).family();
    EXPECT_TRUE(drawnWith == QStringLiteral("宋体") || drawnWith == QStringLiteral("SimSun") ||
                drawnWith.contains(QStringLiteral("Serif CJK SC")))
        << drawnWith.toStdString();
}

TEST_F(WindowDesignTest, LogPathDefaultsToTheDataFolderWhichIsCreated) {
    StartWindow();
    EXPECT_EQ(Control<QLineEdit>("txtLog").text(),
              QDir::toNativeSeparators(folder_.filePath(QStringLiteral("data/Inkveil.log"))));
    EXPECT_TRUE(QFileInfo(folder_.filePath(QStringLiteral("data"))).isDir());
}

TEST(DefaultLogPath, LiesInThePerUserDataFolder) {
    QStandardPaths::setTestModeEnabled(true);
    const QString userFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/Inkveil");
    EXPECT_EQ(DefaultLogPath(),
              QDir::toNativeSeparators(userFolder + QStringLiteral("/Inkveil.log")));
    EXPECT_TRUE(QFileInfo(userFolder).isDir());
    QStandardPaths::setTestModeEnabled(false);
}

// Beyond the design size the list takes two thirds of the extra width and all of the extra
// height, the right-hand panels the rest of the width; the controls at the right edges move
// along.
TEST_F(WindowDesignTest, GrowingTheWindowGrowsTheListAndThePanels) {
    MainWindow& window = ShowWindow();
    window.resize(TwipsToPixels(13305) + 300, TwipsToPixels(8505) + 120);
    QApplication::processEvents();
    const auto& list = Control<QTreeWidget>("ListView2");
    EXPECT_EQ(list.geometry(), TwipsRect(1260, 180, 8775, 2655).adjusted(0, 0, 200, 120));
    EXPECT_EQ(list.columnWidth(0), TwipsToPixels(PixelsToTwips(list.width()) - 100));
    EXPECT_EQ(Control<QWidget>("Frame3").y(), TwipsToPixels(7860) + 120);
    EXPECT_EQ(Control<QWidget>("CmdExit").x(), TwipsToPixels(9060) + 200);
    EXPECT_EQ(Control<QWidget>("txtLog").width(), TwipsToPixels(4245) + 200);
    EXPECT_EQ(Control<QWidget>("ChkDocxFromDoc").x(), TwipsToPixels(7710) + 200);
    EXPECT_EQ(Control<QWidget>("Frame6").geometry(),
              TwipsRect(10320, 4515, 2955, 3945).adjusted(200, 60, 300, 120));
    EXPECT_EQ(Control<QWidget>("picPreview").height(), TwipsToPixels(4020) + 60);
    // Nothing reaches past the window.
    for (const char* name : {"Frame1", "Frame2", "Frame3", "Frame6", "Frame8"}) {
        const QWidget& frame = Control<QWidget>(name);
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
    EXPECT_LT(window.width(), TwipsToPixels(13305));
    auto& scroller = Control<QScrollArea>("scrWindow");
    EXPECT_EQ(Control<QWidget>("ListView2").geometry(), TwipsRect(1260, 180, 8775, 2655));
    for (const char* name : {"CmdDo", "CmdExit", "Command1", "WebBrowser1", "optDeletePic"}) {
        QWidget& control = Control<QWidget>(name);
        scroller.ensureWidgetVisible(&control, 0, 0);
        QApplication::processEvents();
        const QRect shown(control.mapTo(scroller.viewport(), QPoint()), control.size());
        EXPECT_TRUE(scroller.viewport()->rect().intersects(shown)) << name;
    }
}

}  // namespace
}  // namespace inkveil::app::testing
