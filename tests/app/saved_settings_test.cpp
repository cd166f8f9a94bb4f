// What the window stores when it closes, and how it comes back at the next start.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QTest>

#include "window_fixture.h"

namespace inkveil::testing {

using inkveil::app::MainWindow;

namespace {

using SavedSettingsTest = WindowTest;

// The checks rely on Stored() giving exactly this text for a key that was not written. An empty
// string would not do as the mark, since a key can also be stored with an empty value.
const QString kMissing = QStringLiteral("<missing>");

TEST_F(SavedSettingsTest, FirstStartWithNothingStoredChoosesNoOperation) {
    StartWindow();
    for (const char* button :
         {"OptPicWatermark", "OptTxtWatermark", "OptNoWatermark", "optDeletePic"}) {
        EXPECT_FALSE(Control<QRadioButton>(button).isChecked()) << button;
    }
    EXPECT_EQ(Control<QComboBox>("CmbScale").currentText(), QStringLiteral("自动"));
    EXPECT_EQ(Control<QComboBox>("CmbText").currentText(), QStringLiteral("公司绝密"));
    EXPECT_EQ(Control<QComboBox>("CmbSize").currentIndex(), 0);
    // A disabled CmdDo stands for "no operation chosen"; UnusableStoredValuesAreSkipped relies on
    // the same sign.
    EXPECT_FALSE(Control<QWidget>("CmdDo").isEnabled());
    EXPECT_FALSE(Control<QWidget>("txtHeight").isEnabled());  // no operation uses it yet
}

TEST_F(SavedSettingsTest, ClosingWithNoOperationWritesOnlyTheScale) {
    ShowWindow();
    // The start-up index is 0, so only a choice read at closing can put 3 into the file.
    Control<QComboBox>("CmbScale").setCurrentIndex(3);
    CloseWindow();
    EXPECT_EQ(Stored("CmbScale"), "3");
    for (const char* key : {"CMD", "CmbText", "CmbFont", "txtWidth", "txtHeight"}) {
        EXPECT_EQ(Stored(key), kMissing) << key;
    }
}

TEST_F(SavedSettingsTest, TextWatermarkStoresItsTextAndFontIndex) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
    auto& font = Control<QComboBox>("CmbFont");
    // Index 1 is chosen below, so a machine with fewer than two fonts has to stop the test here.
    ASSERT_GE(font.count(), 2);
    // The spaces at both ends belong to the expected value. Trimming the text on the way into the
    // file or on the way back would fail the test.
    Control<QComboBox>("CmbText").setCurrentText(QStringLiteral(" 内部资料 "));
    font.setCurrentIndex(1);
    CloseWindow();
    EXPECT_EQ(Stored("CMD"), "2");
    EXPECT_EQ(Stored("CmbText"), QStringLiteral(" 内部资料 "));
    EXPECT_EQ(Stored("CmbFont"), "1");
    // The reference is still read after CloseWindow(), so closing has to leave the window object
    // alive. After StartWindow() the controls are looked up afresh instead.
    EXPECT_EQ(Stored("CmbFontName"), font.itemText(1));
    EXPECT_EQ(Stored("CmbScale"), "0");

    StartWindow();
    EXPECT_TRUE(Control<QRadioButton>("OptTxtWatermark").isChecked());
    EXPECT_TRUE(Control<QWidget>("CmbText").isEnabled());
    EXPECT_EQ(Control<QComboBox>("CmbText").currentText(), QStringLiteral(" 内部资料 "));
    EXPECT_EQ(Control<QComboBox>("CmbFont").currentIndex(), 1);
}

TEST_F(SavedSettingsTest, BlankWatermarkTextKeepsTheOneStoredBefore) {
    Preset("CmbText", QStringLiteral("保密"));
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
    // Three spaces count as no text. The operation is still written as 2, but the key keeps 保密,
    // and that older text returns at the next start.
    Control<QComboBox>("CmbText").setCurrentText(QStringLiteral("   "));
    CloseWindow();
    EXPECT_EQ(Stored("CMD"), "2");
    EXPECT_EQ(Stored("CmbText"), QStringLiteral("保密"));
    StartWindow();
    EXPECT_EQ(Control<QComboBox>("CmbText").currentText(), QStringLiteral("保密"));
}

TEST_F(SavedSettingsTest, OtherOperationsLeaveTheTextWatermarkKeysAlone) {
    Preset("CMD", "2");
    Preset("CmbText", QStringLiteral("样本"));
    Preset("CmbFont", "0");
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("OptPicWatermark"), Qt::LeftButton);
    // The scale belongs to no single operation, so it must change to 7 while the text and font
    // keys stay as they were preset.
    Control<QComboBox>("CmbScale").setCurrentIndex(7);
    CloseWindow();
    EXPECT_EQ(Stored("CMD"), "1");
    EXPECT_EQ(Stored("CmbText"), QStringLiteral("样本"));
    EXPECT_EQ(Stored("CmbFont"), "0");
    EXPECT_EQ(Stored("CmbScale"), "7");

    StartWindow();
    EXPECT_TRUE(Control<QRadioButton>("OptPicWatermark").isChecked());
    // 样本 is still in the file but is not put into the box, because the operation restored is 1 and
    // not 2. The box therefore has its start-up text.
    EXPECT_EQ(Control<QComboBox>("CmbText").currentText(), QStringLiteral("公司绝密"));
    // isHidden() tells whether the field itself was hidden, while isVisible() would also be false
    // when only its window is not on screen.
    EXPECT_FALSE(Control<QWidget>("txtPercent").isHidden());
    EXPECT_TRUE(Control<QLineEdit>("txtPercent").text().isEmpty());
}

TEST_F(SavedSettingsTest, DeleteOperationStoresBothSizeTexts) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("optDeletePic"), Qt::LeftButton);
    // Neither value has more than two decimals, so the two-decimal rule leaves them alone and the
    // texts can be compared exactly.
    Control<QLineEdit>("txtHeight").setText(QStringLiteral("2.5"));
    Control<QLineEdit>("txtWidth").setText(QStringLiteral("3.75"));
    CloseWindow();
    EXPECT_EQ(Stored("CMD"), "3");
    EXPECT_EQ(Stored("txtHeight"), "2.5");
    EXPECT_EQ(Stored("txtWidth"), "3.75");
    StartWindow();
    EXPECT_TRUE(Control<QRadioButton>("optDeletePic").isChecked());
    EXPECT_EQ(Control<QLineEdit>("txtHeight").text(), "2.5");
    EXPECT_EQ(Control<QLineEdit>("txtWidth").text(), "3.75");
}

// The sizes are restored before the operation is chosen, so its focus step sees them, and they
// pass through the two-decimal rule.
TEST_F(SavedSettingsTest, RestoredSizesAreFilledBeforeTheFocusStep) {
    Preset("CMD", "3");
    // The third decimal has to go: 1.234 comes back as 1.23.
    Preset("txtHeight", "1.234");
    // One filled and one empty size make the order visible: the focus must skip the height and
    // land on the width. If the sizes were filled in afterwards, the focus step would find both
    // fields empty.
    Preset("txtWidth", "");
    MainWindow& window = ShowWindow();
    EXPECT_EQ(Control<QLineEdit>("txtHeight").text(), "1.23");
    ASSERT_NE(window.focusWidget(), nullptr);
    EXPECT_EQ(window.focusWidget()->objectName(), "txtWidth");
}

// One key with one unusable value. Each pair is tried in a start of its own, so that a failure
// points to a single value. The texts are read as Latin-1.
struct UnusableCase {
    const char* Key;
    const char* Value;
};

TEST_F(SavedSettingsTest, UnusableStoredValuesAreSkipped) {
    // The rows cover text that is no number, a number above the range and one below it. The
    // operations stored elsewhere in these tests run from 0 to 3, so 7 and -1 both lie outside.
    const UnusableCase cases[] = {
        {"CMD", "text"}, {"CMD", "7"}, {"CMD", "-1"}, {"CmbScale", "99"}, {"CmbScale", "x"},
    };
    for (const UnusableCase& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + "=" + c.Value);
        Preset(c.Key, QString::fromLatin1(c.Value));
        StartWindow();
        EXPECT_EQ(Control<QComboBox>("CmbScale").currentIndex(), 0);
        EXPECT_FALSE(Control<QWidget>("CmdDo").isEnabled());
        // The window goes before the store is emptied. The temporary QSettings writes the clearing
        // out when it is destroyed at the end of the statement, so the next row finds nothing but
        // its own key.
        window_.reset();
        QSettings(options_.SettingsFile, QSettings::IniFormat).clear();
    }
}

TEST_F(SavedSettingsTest, FontIndexBeyondTheListLeavesTheStartUpChoice) {
    Preset("CMD", "2");
    Preset("CmbFont", "100000");
    StartWindow();
    // The index depends on the fonts installed, so no fixed number can be expected. The start with
    // the oversized index is compared with a second start from an emptied store, and both must
    // agree.
    const int startUpChoice = Control<QComboBox>("CmbFont").currentIndex();
    window_.reset();
    QSettings(options_.SettingsFile, QSettings::IniFormat).clear();
    StartWindow();
    EXPECT_EQ(Control<QComboBox>("CmbFont").currentIndex(), startUpChoice);
}

TEST_F(SavedSettingsTest, TheFontNameWinsOverItsIndex) {
    StartWindow();
    // The names are copied out, because the next StartWindow() brings a new window with new
    // controls.
    const QStringList fonts = [&] {
        QStringList items;
        for (int i = 0; i < Control<QComboBox>("CmbFont").count(); ++i) {
            items << Control<QComboBox>("CmbFont").itemText(i);
        }
        return items;
    }();
    ASSERT_GE(fonts.size(), 3);
    // Fonts installed since: the index now points elsewhere, the name still finds its font.
    Preset("CMD", "2");
    Preset("CmbFont", "0");
    // Index 0 and the name of the third font contradict each other on purpose, so the result shows
    // which of the two was followed.
    Preset("CmbFontName", fonts[2]);
    StartWindow();
    EXPECT_EQ(Control<QComboBox>("CmbFont").currentText(), fonts[2]);
    // A font removed since: the start-up choice stays rather than whatever took its place.
    const QString startUpChoice = [&] {
        window_.reset();
        QSettings(options_.SettingsFile, QSettings::IniFormat).clear();
        // The comma runs StartWindow() first; the box is then looked up in the new window, whose
        // store is empty.
        return StartWindow(), Control<QComboBox>("CmbFont").currentText();
    }();
    Preset("CMD", "2");
    // Index 1 is a valid entry, so falling back to it would select fonts[1]. Once a name is stored
    // and not found, the index must not be used either.
    Preset("CmbFont", "1");
    Preset("CmbFontName", QStringLiteral("没有这种字体"));
    StartWindow();
    EXPECT_EQ(Control<QComboBox>("CmbFont").currentText(), startUpChoice);
}

TEST_F(SavedSettingsTest, FontListHoldsFamilyNamesOnly) {
    StartWindow();
    const auto& fonts = Control<QComboBox>("CmbFont");
    QSet<QString> seen;
    for (int i = 0; i < fonts.count(); ++i) {
        const QString name = fonts.itemText(i);
        // Qt can add the foundry in square brackets to a family name. With that part cut off, two
        // foundries of one family would give the same entry twice, hence the check for duplicates
        // as well.
        EXPECT_FALSE(name.endsWith(u']')) << name.toStdString();
        EXPECT_FALSE(seen.contains(name)) << name.toStdString();
        seen.insert(name);
    }
}

// Kept whatever the operation: percent, colour, size, layout, picture, log and the dialogs'
// folders.
TEST_F(SavedSettingsTest, TheSettingsOfEveryOperationAndTheDialogFoldersAreKept) {
    QDir(folder_.path()).mkpath(QStringLiteral("图片"));
    QDir(folder_.path()).mkpath(QStringLiteral("日志"));
    QFile picture(folder_.filePath(QStringLiteral("图片/徽标.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    const QString log = QDir::toNativeSeparators(folder_.filePath(QStringLiteral("日志/运行.log")));
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("OptPicWatermark"), Qt::LeftButton);
    // The answers are taken in order: the click on Label1 gets the picture, the click on Command1
    // gets the log.
    dialogs_.FileAnswers = {picture.fileName(), log};
    QTest::mouseClick(&Control<QWidget>("Label1"), Qt::LeftButton);
    QTest::mouseClick(&Control<QWidget>("Command1"), Qt::LeftButton);
    Control<QComboBox>("CmbScale").setCurrentIndex(7);
    Control<QLineEdit>("txtPercent").setText(QStringLiteral("80"));
    QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
    dialogs_.ColorAnswer = QColor(0x12, 0x34, 0x56);
    QTest::mouseClick(&Control<QWidget>("Command2"), Qt::LeftButton);
    Control<QComboBox>("CmbSize").setCurrentIndex(2);
    QTest::mouseClick(&Control<QRadioButton>("OptTxtStyleH"), Qt::LeftButton);
    // The operation chosen last uses neither the picture nor the text settings made above, so
    // closing has to store them without regard to it.
    QTest::mouseClick(&Control<QRadioButton>("OptNoWatermark"), Qt::LeftButton);
    CloseWindow();

    // Only the dialogs of the second window may count, or the size check and the indexes 0 and 1
    // below would refer to the earlier ones.
    dialogs_.FileChoices.clear();
    ShowWindow();
    EXPECT_EQ(Control<QLineEdit>("txtPercent").text(), QStringLiteral("80"));
    EXPECT_EQ(Control<QLineEdit>("txtPic").text(), QDir::toNativeSeparators(picture.fileName()));
    EXPECT_EQ(Control<QLineEdit>("txtLog").text(), log);
    EXPECT_EQ(Control<QComboBox>("CmbSize").currentIndex(), 2);
    EXPECT_TRUE(Control<QRadioButton>("OptTxtStyleH").isChecked());
    EXPECT_EQ(Control<QWidget>("Picture1").palette().color(QPalette::Window),
              QColor(0x12, 0x34, 0x56));
    // The job holds the colour with red in the lowest byte: red 0x12, green 0x34 and blue 0x56
    // become 0x563412.
    EXPECT_EQ(window_->ReadJobRequest().settings.TextColor, 0x563412u);
    // The old keys keep their meaning beside the new ones.
    EXPECT_EQ(Stored("CMD"), "0");
    EXPECT_EQ(Stored("CmbScale"), "7");

    QTest::mouseClick(&Control<QRadioButton>("OptPicWatermark"), Qt::LeftButton);
    QTest::mouseClick(&Control<QWidget>("Label1"), Qt::LeftButton);
    QTest::mouseClick(&Control<QWidget>("Command1"), Qt::LeftButton);
    ASSERT_EQ(dialogs_.FileChoices.size(), 2u);
    // The folder comes from the file picked before the restart: 图片/徽标.png makes the picture dialog
    // open in 图片, and the log path does the same for 日志.
    EXPECT_EQ(dialogs_.FileChoices[0].Folder,
              QDir::toNativeSeparators(folder_.filePath(QStringLiteral("图片"))));
    EXPECT_EQ(dialogs_.FileChoices[1].Folder,
              QDir::toNativeSeparators(folder_.filePath(QStringLiteral("日志"))));
}

// The two check boxes of the watermarks are remembered whatever the operation, and reach the job.
TEST_F(SavedSettingsTest, ReplacingAndClearingEveryHeaderShapeAreRemembered) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
    QTest::mouseClick(&Control<QCheckBox>("ChkReplace"), Qt::LeftButton);
    EXPECT_TRUE(window_->ReadJobRequest().settings.ReplaceWatermarks);
    QTest::mouseClick(&Control<QRadioButton>("OptNoWatermark"), Qt::LeftButton);
    QTest::mouseClick(&Control<QCheckBox>("ChkClearAllShapes"), Qt::LeftButton);
    EXPECT_TRUE(window_->ReadJobRequest().settings.ClearAllHeaderShapes);
    CloseWindow();
    // ChkReplace was ticked under the text watermark, but the window closes with OptNoWatermark
    // chosen, and the tick is stored all the same.
    EXPECT_EQ(Stored("ChkReplace"), "1");
    EXPECT_EQ(Stored("ChkClearAllShapes"), "1");

    ShowWindow();
    EXPECT_TRUE(Control<QCheckBox>("ChkReplace").isChecked());
    EXPECT_TRUE(Control<QCheckBox>("ChkClearAllShapes").isChecked());
    QTest::mouseClick(&Control<QRadioButton>("OptPicWatermark"), Qt::LeftButton);
    QTest::mouseClick(&Control<QCheckBox>("ChkReplace"), Qt::LeftButton);
    CloseWindow();
    // An unticked box is written as 0 rather than left out; otherwise the 1 from the earlier
    // closing would stay and tick the box again.
    EXPECT_EQ(Stored("ChkReplace"), "0");

    ShowWindow();
    EXPECT_FALSE(Control<QCheckBox>("ChkReplace").isChecked());
    EXPECT_FALSE(window_->ReadJobRequest().settings.ReplaceWatermarks);
}

}  // namespace
}  // namespace inkveil::testing
