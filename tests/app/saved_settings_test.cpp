// What the window stores when it closes, and how it comes back at the next start.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "window_fixture.h"

namespace inkveil::app::testing {
namespace {

using SavedSettingsTest = WindowTest;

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
    EXPECT_FALSE(Control<QWidget>("CmdDo").isEnabled());
    EXPECT_TRUE(Control<QWidget>("txtHeight").isEnabled());
}

TEST_F(SavedSettingsTest, ClosingWithNoOperationWritesOnlyTheScale) {
    ShowWindow();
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
    ASSERT_GE(font.count(), 2);
    Control<QComboBox>("CmbText").setCurrentText(QStringLiteral(" 内部资料 "));
    font.setCurrentIndex(1);
    CloseWindow();
    EXPECT_EQ(Stored("CMD"), "2");
    EXPECT_EQ(Stored("CmbText"), QStringLiteral(" 内部资料 "));
    EXPECT_EQ(Stored("CmbFont"), "1");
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
    Control<QComboBox>("CmbScale").setCurrentIndex(7);
    CloseWindow();
    EXPECT_EQ(Stored("CMD"), "1");
    EXPECT_EQ(Stored("CmbText"), QStringLiteral("样本"));
    EXPECT_EQ(Stored("CmbFont"), "0");
    EXPECT_EQ(Stored("CmbScale"), "7");

    StartWindow();
    EXPECT_TRUE(Control<QRadioButton>("OptPicWatermark").isChecked());
    EXPECT_EQ(Control<QComboBox>("CmbText").currentText(), QStringLiteral("公司绝密"));
    EXPECT_FALSE(Control<QWidget>("txtPercent").isHidden());
    EXPECT_TRUE(Control<QLineEdit>("txtPercent").text().isEmpty());
}

TEST_F(SavedSettingsTest, DeleteOperationStoresBothSizeTexts) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("optDeletePic"), Qt::LeftButton);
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
    Preset("txtHeight", "1.234");
    Preset("txtWidth", "");
    frmMain& window = ShowWindow();
    EXPECT_EQ(Control<QLineEdit>("txtHeight").text(), "1.23");
    ASSERT_NE(window.focusWidget(), nullptr);
    EXPECT_EQ(window.focusWidget()->objectName(), "txtWidth");
}

struct UnusableCase {
    const char* Key;
    const char* Value;
};

TEST_F(SavedSettingsTest, UnusableStoredValuesAreSkipped) {
    const UnusableCase cases[] = {
        {"CMD", "text"}, {"CMD", "7"}, {"CMD", "-1"}, {"CmbScale", "99"}, {"CmbScale", "x"},
    };
    for (const UnusableCase& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + "=" + c.Value);
        Preset(c.Key, QString::fromLatin1(c.Value));
        StartWindow();
        EXPECT_EQ(Control<QComboBox>("CmbScale").currentIndex(), 0);
        EXPECT_FALSE(Control<QWidget>("CmdDo").isEnabled());
        window_.reset();
        QSettings(options_.SettingsFile, QSettings::IniFormat).clear();
    }
}

TEST_F(SavedSettingsTest, FontIndexBeyondTheListLeavesTheStartUpChoice) {
    Preset("CMD", "2");
    Preset("CmbFont", "100000");
    StartWindow();
    const int startUpChoice = Control<QComboBox>("CmbFont").currentIndex();
    window_.reset();
    QSettings(options_.SettingsFile, QSettings::IniFormat).clear();
    StartWindow();
    EXPECT_EQ(Control<QComboBox>("CmbFont").currentIndex(), startUpChoice);
}

}  // namespace
}  // namespace inkveil::app::testing
