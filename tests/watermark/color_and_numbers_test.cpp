/*
 * Checks three text readers that report bad input in different ways: ColorToRGB writes -1 to its
 * three outputs, ToWholeNumber throws an AutomationError with one message for a malformed number
 * and another for one out of range, and ToSingle gives an empty result. The tests compare tables
 * or single texts with expected values and need no document or fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "watermark/document_pass.h"
#include "watermark/number_text.h"
#include "watermark/word.h"

namespace inkveil::testing {
namespace {

struct ColorCase {
    std::string text;
    int r, g, b;
};

TEST(ColorToRGB, SplitsTheLowThreeBytesRedLowest) {
    const ColorCase cases[] = {
        {"12632256", 192, 192, 192},  // C0C0C0
        {"255", 255, 0, 0},           // red
        {"16711680", 0, 0, 255},      // blue
        {"2147483663", 15, 0, 0},     // 8000000F: only 00000F counts
        {"-2147483633", 15, 0, 0},    // the same reference as a signed 32-bit value
        {"16777216", 0, 0, 0},        // 1000000: the seventh digit falls away
        {"0", 0, 0, 0},
        {"abc", -1, -1, -1},
        {"", -1, -1, -1},
        {"12.5", -1, -1, -1},
    };
    for (const auto& c : cases) {
        // Starting at 0 shows that the -1 expected for unreadable text is written by the call.
        std::int16_t r = 0, g = 0, b = 0;
        ColorToRGB(c.text, r, g, b);
        EXPECT_EQ(r, c.r) << c.text;
        EXPECT_EQ(g, c.g) << c.text;
        EXPECT_EQ(b, c.b) << c.text;
    }
}

TEST(ToWholeNumber, RoundsHalvesToEven) {
    // A tie goes to the even neighbour: 12.5 gives 12 but 13.5 gives 14. The accepted range is
    // that of a signed 16-bit integer, both ends included.
    const std::pair<std::string, int> cases[] = {
        {"150", 150}, {"12.5", 12},     {"13.5", 14},       {"0.5", 0}, {"1.5", 2}, {"99.49", 99},
        {" 7 ", 7},   {"32767", 32767}, {"-32768", -32768}, {"5.", 5},  {".5", 0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ToWholeNumber(text), expected) << text;
    }
}

TEST(ToWholeNumber, RefusesWhatIsNoNumberOrTooLarge) {
    for (const std::string text : {"", "  ", "abc", "1.2.3", ".", "1e3"}) {
        try {
            ToWholeNumber(text);
            ADD_FAILURE() << text;
        } catch (const word::AutomationError& e) {
            EXPECT_STREQ(e.what(), "类型不匹配") << text;
        }
    }
    // The range applies to the rounded value: 32767.5 ties to the even 32768, one above the top.
    for (const std::string text : {"32768", "32767.5", "-32769", "100000"}) {
        try {
            ToWholeNumber(text);
            ADD_FAILURE() << text;
        } catch (const word::AutomationError& e) {
            EXPECT_STREQ(e.what(), "溢出") << text;
        }
    }
}

TEST(ToSingle, ReadsDecimalTexts) {
    EXPECT_FLOAT_EQ(*ToSingle("5"), 5.0f);
    EXPECT_FLOAT_EQ(*ToSingle("3."), 3.0f);
    EXPECT_FLOAT_EQ(*ToSingle(".25"), 0.25f);
    EXPECT_FLOAT_EQ(*ToSingle("12.34"), 12.34f);
    EXPECT_FALSE(ToSingle("1.2.3"));
    EXPECT_FALSE(ToSingle("."));
    EXPECT_FALSE(ToSingle(""));
    EXPECT_FALSE(ToSingle("1e999"));
}

}  // namespace
}  // namespace inkveil::testing
