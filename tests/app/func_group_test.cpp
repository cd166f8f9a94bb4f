// Which settings each operation enables, the custom-percent field and the focus step.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "window_fixture.h"

namespace inkveil::testing {
namespace {

// Clicks the operation radio buttons of the real window and checks which other controls are then
// enabled, hidden or focused. The tables name the controls as strings. After a click, a dependent
// control must be enabled exactly when the row of the clicked button lists it, and the untouched
// ones must stay enabled throughout. The later tests cover what a table of enabled states can't
// show: the exclusive choice, the percent field that is shown and hidden with the scale, and the
// place of the focus.
const char* const kDependentControls[] = {"CmdDo",
                                          "CmbText",
                                          "CmbFont",
                                          "CmbScale",
                                          "CmbSize",
                                          "Label1",
                                          "Check2",
                                          "Command2",
                                          "Frame7",
                                          "OptTxtStyleR",
                                          "OptTxtStyleH",
                                          "ChkTransparent",
                                          "ChkClearTextEffect",
                                          "ChkClearPicture",
                                          "ChkClearAllShapes",
                                          "ChkReplace",
                                          "txtHeight",
                                          "txtWidth",
                                          "lblDeletePicHeight",
                                          "lblDeletePicWidth",
                                          "txtPic",
                                          "txtPercent",
                                          "lblPercent",
                                          "Label2",
                                          "Label3",
                                          "Label4",
                                          "Label5",
                                          "Label6",
                                          "Label7"};

// Controls that no operation changes.
const char* const kUntouchedControls[] = {"Picture1", "txtLog", "Command1", "CmdExit", "ListView2"};

struct OperationCase {
    const char* Button;
    // A name that is missing from kDependentControls is never compared, because the test walks
    // that array and only asks whether this list contains each entry. A new control therefore has
    // to go into both places.
    QStringList Enabled;  // of the dependent controls; all others disabled
};

// CmdDo is in all four rows, so after the first choice no change of operation disables it.
// ChkReplace belongs to both operations that add a watermark and must survive a change between
// those two.
const OperationCase kOperations[] = {
    {"OptPicWatermark",
     {"CmdDo", "CmbScale", "Label1", "Check2", "txtPic", "txtPercent", "lblPercent", "Label2",
      "ChkReplace"}},
    {"OptTxtWatermark",
     {"CmdDo", "CmbText", "CmbFont", "CmbSize", "Command2", "Frame7", "OptTxtStyleR",
      "OptTxtStyleH", "ChkTransparent", "Label3", "Label4", "Label5", "Label6", "Label7",
      "ChkReplace"}},
    {"OptNoWatermark", {"CmdDo", "ChkClearTextEffect", "ChkClearPicture", "ChkClearAllShapes"}},
    {"optDeletePic", {"CmdDo", "txtHeight", "txtWidth", "lblDeletePicHeight", "lblDeletePicWidth"}},
};

using FuncGroupTest = WindowTest;

TEST_F(FuncGroupTest, ChoosingAnOperationEnablesExactlyItsSettings) {
    ShowWindow();
    // From every earlier operation to every other one, so that nothing stays enabled by chance.
    for (const OperationCase& from : kOperations) {
        // The loops make 16 pairs, including the four in which from and to are the same button. A
        // second click on a checked button must leave its settings as they were.
        for (const OperationCase& to : kOperations) {
            SCOPED_TRACE(std::string(from.Button) + " then " + to.Button);
            QTest::mouseClick(&Control<QRadioButton>(from.Button), Qt::LeftButton);
            QTest::mouseClick(&Control<QRadioButton>(to.Button), Qt::LeftButton);
            // If the click had no effect, the states below would belong to another operation and
            // fail one by one, so the test stops here.
            ASSERT_TRUE(Control<QRadioButton>(to.Button).isChecked());
            for (const char* name : kDependentControls) {
                // isEnabledTo() takes in the parents between the control and the window but not
                // the window itself. A control inside a disabled frame counts as disabled, even if
                // it was never disabled on its own.
                EXPECT_EQ(Control<QWidget>(name).isEnabledTo(window_.get()),
                          to.Enabled.contains(QString::fromLatin1(name)))
                    << name;
            }
            for (const char* name : kUntouchedControls) {
                EXPECT_TRUE(Control<QWidget>(name).isEnabledTo(window_.get())) << name;
            }
        }
    }
}

TEST_F(FuncGroupTest, BeforeAnyOperationIsChosenNoSettingIsEnabled) {
    ShowWindow();
    // The array includes CmdDo, so this also says that no run can be started before an operation
    // is chosen.
    for (const char* name : kDependentControls) {
        EXPECT_FALSE(Control<QWidget>(name).isEnabledTo(window_.get())) << name;
    }
    for (const char* name : kUntouchedControls) {
        EXPECT_TRUE(Control<QWidget>(name).isEnabledTo(window_.get())) << name;
    }
}

TEST_F(FuncGroupTest, OnlyOneOperationIsChosenAtATime) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
    QTest::mouseClick(&Control<QRadioButton>("OptNoWatermark"), Qt::LeftButton);
    EXPECT_FALSE(Control<QRadioButton>("OptTxtWatermark").isChecked());
    // Nothing here clicks OptTxtStyleR. It has to be checked already and stay so, although
    // OptNoWatermark disables it.
    EXPECT_TRUE(Control<QRadioButton>("OptTxtStyleR").isChecked());  // a group of its own
}

TEST_F(FuncGroupTest, PercentFieldShowsOnlyForTheCustomScaleAndKeepsItsText) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("OptPicWatermark"), Qt::LeftButton);
    auto& scale = Control<QComboBox>("CmbScale");
    auto& percent = Control<QLineEdit>("txtPercent");
    // Index 7 is the custom entry; index 5, used further down, is a fixed scale.
    scale.setCurrentIndex(7);
    // isHidden() asks for the field's own hidden flag, independent of whether it is enabled.
    EXPECT_FALSE(percent.isHidden());
    EXPECT_FALSE(Control<QWidget>("lblPercent").isHidden());
    percent.setText(QStringLiteral("75"));

    // Another operation disables the scale list and the field, which keeps its place.
    QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
    EXPECT_FALSE(scale.isEnabled());
    EXPECT_FALSE(percent.isHidden());
    EXPECT_FALSE(percent.isEnabled());

    // A disabled combo box can still be changed from code, and the field must follow the index
    // even while another operation is chosen.
    scale.setCurrentIndex(5);
    EXPECT_TRUE(percent.isHidden());
    EXPECT_TRUE(Control<QWidget>("lblPercent").isHidden());
    scale.setCurrentIndex(7);
    // The text was set before the change of operation and before the index went from 7 to 5 and
    // back, so neither hiding nor disabling may clear it.
    EXPECT_EQ(percent.text(), QStringLiteral("75"));
}

struct FocusCase {
    const char* Height;
    const char* Width;
    const char* Focused;
};

TEST_F(FuncGroupTest, DeleteOperationPutsTheFocusIntoTheFirstEmptySizeField) {
    // Height comes before width: with both empty the focus goes to txtHeight, with only the width
    // empty to txtWidth. With both filled it stays on the radio button that was clicked.
    const FocusCase cases[] = {
        {"", "", "txtHeight"},
        {"", "3", "txtHeight"},
        {"2", "", "txtWidth"},
        {"2", "3", "optDeletePic"},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(std::string(c.Height) + "/" + c.Width);
        ShowWindow();
        // Both texts must be in place before the click, since the focus is decided when the
        // operation is chosen.
        Control<QLineEdit>("txtHeight").setText(QString::fromLatin1(c.Height));
        Control<QLineEdit>("txtWidth").setText(QString::fromLatin1(c.Width));
        QTest::mouseClick(&Control<QRadioButton>("optDeletePic"), Qt::LeftButton);
        // focusWidget() is null when no widget of the application has the focus, and the next line
        // dereferences it.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.Focused));
    }
}

}  // namespace
}  // namespace inkveil::testing
