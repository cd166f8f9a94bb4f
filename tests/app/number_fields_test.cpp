// The character filter of the three number fields and the two-decimal rule of the sizes.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "app/number_fields.h"
#include "watermark/number_text.h"
#include "window_fixture.h"

namespace inkveil::testing {
namespace {

// Checks the rounding of ApplyTwoDecimalRule() with a table, then the rounding and the character
// filter in the real fields by typing, pasting and setText(). txtHeight and txtWidth round as text
// arrives, while txtPercent has the same filter but keeps its decimals. The window tests choose
// the operation that enables a field before they type into it.
struct RuleCase {
    const char* Text;
    const char* Result;
};

TEST(TwoDecimalRule, RoundsToTwoDecimalsWithThePatternOfTheSizeFields) {
    // Only a text with more than two decimals changes: 12.5 and 3. stay. Rounding then drops
    // trailing zeros but keeps the point, so 2.999 gives 3. and 1.204 gives 1.2. The result 1.01
    // for 1.005 and the 21-digit number need decimal digits, as a double would lose them. Two
    // points leave the text alone.
    const RuleCase cases[] = {
        {"1.234", "1.23"},
        {"0.126", "0.13"},
        {"2.999", "3."},
        {"5.000", "5."},
        {"0.001", "0."},
        {"12.5", "12.5"},
        {"3.75", "3.75"},
        {".5", ".5"},
        {".999", "1."},
        {"9.995", "10."},
        {"99.999", "100."},
        {"007.1234", "7.12"},
        {"1.005", "1.01"},
        {"1.204", "1.2"},
        {"12", "12"},
        {"", ""},
        {"3.", "3."},
        {"1.2.345", "1.2.345"},
        {"123456789012345678901.239", "123456789012345678901.24"},
    };
    for (const RuleCase& c : cases) {
        EXPECT_EQ(ApplyTwoDecimalRule(c.Text), c.Result) << c.Text;
    }
}

class NumberFieldsTest : public WindowTest {
  protected:
    // Choose the operation first: Qt gives no focus to a disabled field.
    QLineEdit& Field(const char* name) {
        auto& field = Control<QLineEdit>(name);
        field.clear();
        field.setFocus();
        return field;
    }
};

TEST_F(NumberFieldsTest, OnlyDigitsAndPointsGetThroughTheFilter) {
    ShowWindow();
    const std::pair<const char*, const char*> fields[] = {{"txtHeight", "optDeletePic"},
                                                          {"txtWidth", "optDeletePic"},
                                                          {"txtPercent", "OptPicWatermark"}};
    for (const auto& [name, operation] : fields) {
        SCOPED_TRACE(name);
        QTest::mouseClick(&Control<QRadioButton>(operation), Qt::LeftButton);
        QLineEdit& field = Field(name);
        // txtPercent is hidden unless the custom scale is chosen, so it is shown by hand.
        field.show();
        // Only 1, 2, the point and 5 pass. The full-width ３ is refused although Unicode counts it
        // as a digit.
        TypeText(field, QStringLiteral("-1,2 a中３.5Ｂ+"));
        EXPECT_EQ(field.text(), QStringLiteral("12.5"));
        TypeText(field, QStringLiteral(".."));
        // The filter judges single characters and does not count points.
        EXPECT_EQ(field.text(), QStringLiteral("12.5.."));
    }
}

TEST_F(NumberFieldsTest, BackspaceDeleteAndEnterBehaveAsKeysNotCharacters) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("optDeletePic"), Qt::LeftButton);
    QLineEdit& field = Field("txtWidth");
    TypeText(field, QStringLiteral("123"));
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QStringLiteral("12"));
    QTest::keyClick(&field, Qt::Key_Home);
    QTest::keyClick(&field, Qt::Key_Delete);
    EXPECT_EQ(field.text(), QStringLiteral("2"));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(field.text(), QStringLiteral("2"));
}

TEST_F(NumberFieldsTest, PastedTextWithOtherCharactersIsRefused) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("optDeletePic"), Qt::LeftButton);
    QLineEdit& field = Field("txtHeight");
    // The paste is refused as a whole, not reduced to 25.
    QApplication::clipboard()->setText(QStringLiteral("2,5cm"));
    field.paste();
    EXPECT_EQ(field.text(), QString());
    QApplication::clipboard()->setText(QStringLiteral("2.567"));
    field.paste();
    EXPECT_EQ(field.text(), QStringLiteral("2.57"));
}

TEST_F(NumberFieldsTest, SizeFieldsRoundAThirdDecimalAsItIsTyped) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("optDeletePic"), Qt::LeftButton);
    for (const char* name : {"txtHeight", "txtWidth"}) {
        SCOPED_TRACE(name);
        QLineEdit& field = Field(name);
        // 0.12 stands until the 6 arrives and makes it 0.13.
        TypeText(field, QStringLiteral("0.126"));
        EXPECT_EQ(field.text(), QStringLiteral("0.13"));
        field.setText(QStringLiteral("2.999"));
        EXPECT_EQ(field.text(), QStringLiteral("3."));
    }
}

TEST_F(NumberFieldsTest, PercentFieldKeepsEveryDecimal) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("OptPicWatermark"), Qt::LeftButton);
    QLineEdit& field = Field("txtPercent");
    field.show();
    // In a size field the 5 would already have turned 12.345 into 12.35.
    TypeText(field, QStringLiteral("12.3456"));
    EXPECT_EQ(field.text(), QStringLiteral("12.3456"));
}

}  // namespace
}  // namespace inkveil::testing
