#include <cmath>

#include "pass_fixture.h"

namespace inkveil::testing {
namespace {

class TextWatermarkTest : public PassTest {
  protected:
    void SetUp() override {
        Doc().Sections[0].PageWidth = 600;
        Doc().Sections[0].PageHeight = 800;
        settings.Operation = Operation::AddTextWatermark;
    }
};

TEST_F(TextWatermarkTest, MakesTheCallsInTheirOrderHeightBeforeWidth) {
    settings.SizeMode = TextSize::Half;
    settings.TextColor = 12632256;
    RunPass();
    // The fake's WordArt comes at 100 x 50: half the page's width is 300, so 150 high.
    const std::vector<std::string> expected = {
        "HeaderFooter.Range",
        "HeaderFooter.Shapes",
        "HeaderFooter.Shapes.AddTextEffect(0, 公司绝密, 宋体, 1, false, false, 0, 0, anchor "
        "section1.header1)",
        "Shape.Name = (Word's watermark name)",
        "Shape.TextEffect.NormalizedHeight = false",
        "Shape.Line.Visible = false",
        "Shape.Fill.Visible = true",
        "Shape.Fill.Solid",
        "Shape.Fill.ForeColor.RGB = 12632256",
        "Shape.Fill.Transparency = 0.5",
        "Shape.Rotation = 315",
        "Shape.LockAspectRatio = true",
        "Shape.Width",
        "Shape.Height",
        "Shape.Height = 150",
        "Shape.Width = 300",
        "Shape.WrapFormat.AllowOverlap = true",
        "Shape.WrapFormat.Side = 3",
        "Shape.WrapFormat.Type = 3",
        "Shape.RelativeHorizontalPosition = 0",
        "Shape.RelativeVerticalPosition = 0",
        "Shape.Left = -999995",
        "Shape.Top = -999995",
        "Shape.ZOrder(5)",
    };
    const int start = recorder.IndexOf("HeaderFooter.Range");
    ASSERT_GE(start, 0);
    std::vector<std::string> calls(recorder.Calls.begin() + start, recorder.Calls.end());
    ASSERT_GT(calls.size(), 3u);
    // Word's own name for a text watermark, with digits of its own.
    const std::string prefix = "Shape.Name = PowerPlusWaterMarkObject";
    ASSERT_EQ(calls[3].rfind(prefix, 0), 0u) << calls[3];
    const std::string digits = calls[3].substr(prefix.size());
    EXPECT_TRUE(digits.size() >= 8 && digits.find_first_not_of("0123456789") == std::string::npos)
        << digits;
    calls[3] = "Shape.Name = (Word's watermark name)";
    EXPECT_EQ(calls, expected);
}

struct SettingsCase {
    int sizeMode;
    Layout layout;
    bool semiTransparent;
    std::uint32_t color;
    std::vector<std::string> calls;
    double width, height;
};

TEST_F(TextWatermarkTest, SizeLayoutTransparencyAndColourFollowTheSettings) {
    // Margins 90 left and right, 72 at top and bottom: 420 x 656 inside them. Diagonal, the
    // 2:1 box fits where its rotated box is 420 wide: 420 / (1.5 x sin 45).
    const double diagonal = 420 / (1.5 * std::sqrt(0.5));
    const SettingsCase cases[] = {
        {0,
         Layout::Diagonal,
         true,
         kButtonFaceColor,
         {"Shape.Fill.ForeColor.RGB = 15", "Shape.Fill.Transparency = 0.5", "Shape.Rotation = 315"},
         diagonal,
         diagonal / 2},
        {2,
         Layout::Horizontal,
         false,
         255,
         {"Shape.Fill.ForeColor.RGB = 255", "Shape.Fill.Transparency = 0", "Shape.Rotation = 0"},
         150,
         75},
        {-1,
         Layout::Diagonal,
         true,
         0x00FF8000,
         {"Shape.Fill.ForeColor.RGB = 16744448"},
         diagonal,
         diagonal / 2},
        {0, Layout::Horizontal, true, 0, {"Shape.Rotation = 0"}, 420, 210},
    };
    for (const auto& c : cases) {
        settings.SizeMode = static_cast<TextSize>(c.sizeMode);
        settings.Layout = c.layout;
        settings.SemiTransparent = c.semiTransparent;
        settings.TextColor = c.color;
        Doc().HeaderShapes.clear();
        RunPass();
        EXPECT_TRUE(InOrder(c.calls)) << "size mode " << c.sizeMode;
        ASSERT_EQ(Doc().HeaderShapes.size(), 1u);
        EXPECT_NEAR(Doc().HeaderShapes[0]->Width, c.width, 0.01) << "size mode " << c.sizeMode;
        EXPECT_NEAR(Doc().HeaderShapes[0]->Height, c.height, 0.01) << "size mode " << c.sizeMode;
    }
}

TEST_F(TextWatermarkTest, ASecondRunAddsASecondWatermark) {
    RunPass();
    RunPass();
    EXPECT_EQ(Doc().HeaderShapes.size(), 2u);
}

}  // namespace
}  // namespace inkveil::testing

namespace inkveil::testing {
namespace {

struct Page {
    const char* name;
    SectionMetrics metrics;
};

SectionMetrics PageOf(double width, double height, double top, double bottom, double left,
                      double right) {
    SectionMetrics m;
    m.PageWidth = width;
    m.PageHeight = height;
    m.TopMargin = top;
    m.BottomMargin = bottom;
    m.LeftMargin = left;
    m.RightMargin = right;
    return m;
}

// Half the extent of the box w x h rotated by degrees, across and down.
std::pair<double, double> HalfExtent(double w, double h, double degrees) {
    const double radians = degrees * std::acos(-1.0) / 180;
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    return {(w * c + h * s) / 2, (w * s + h * c) / 2};
}

TEST(TextWatermarkSizeTest, TheRotatedWatermarkStaysInsideTheMarginsOrThePage) {
    const Page pages[] = {
        {"A4 portrait", PageOf(595.3, 841.9, 72, 72, 90, 90)},
        {"A4 landscape", PageOf(841.9, 595.3, 90, 90, 72, 72)},
        {"Letter", PageOf(612, 792, 72, 72, 72, 72)},
        {"uneven margins", PageOf(595.3, 841.9, 30, 200, 40, 150)},
        {"no margins left", PageOf(595.3, 841.9, 500, 500, 400, 400)},
    };
    // 机密 at one point is 2 x 1; a longer Latin text 5 x 1; a text of three lines 1 x 1.5.
    const std::pair<double, double> naturals[] = {{2, 1}, {5, 1}, {1, 1.5}};
    for (const auto& page : pages) {
        const SectionMetrics& m = page.metrics;
        const double marginWidth = m.PageWidth - m.LeftMargin - m.RightMargin;
        const double marginHeight = m.PageHeight - m.TopMargin - m.BottomMargin;
        const bool hasMargins = marginWidth > 0 && marginHeight > 0;
        const double centreX = hasMargins ? m.LeftMargin + marginWidth / 2 : m.PageWidth / 2;
        const double centreY = hasMargins ? m.TopMargin + marginHeight / 2 : m.PageHeight / 2;
        for (const auto& [naturalWidth, naturalHeight] : naturals) {
            for (const double rotation : {315.0, 0.0}) {
                for (const int mode : {0, 1, 2}) {
                    const std::string where = std::string(page.name) + ", " +
                                              std::to_string(naturalWidth) + " wide, rotation " +
                                              std::to_string(rotation) + ", mode " +
                                              std::to_string(mode);
                    const WatermarkSize size = TextWatermarkSize(
                        naturalWidth, naturalHeight, rotation, m, static_cast<TextSize>(mode));
                    // The natural proportions are kept.
                    EXPECT_NEAR(size.Width / size.Height, naturalWidth / naturalHeight, 1e-9)
                        << where;
                    const auto [halfX, halfY] = HalfExtent(size.Width, size.Height, rotation);
                    // On the paper, whatever the mode.
                    EXPECT_LE(halfX, std::min(centreX, m.PageWidth - centreX) + 1e-6) << where;
                    EXPECT_LE(halfY, std::min(centreY, m.PageHeight - centreY) + 1e-6) << where;
                    if (mode == 0 && hasMargins) {
                        // Inside the margins, touching them on one side.
                        EXPECT_LE(halfX, marginWidth / 2 + 1e-6) << where;
                        EXPECT_LE(halfY, marginHeight / 2 + 1e-6) << where;
                        EXPECT_TRUE(std::abs(halfX - marginWidth / 2) < 1e-6 ||
                                    std::abs(halfY - marginHeight / 2) < 1e-6)
                            << where;
                    }
                }
            }
        }
    }
}

TEST(TextWatermarkSizeTest, HalfAndQuarterKeepTheirWidthWhereTheyFit) {
    const SectionMetrics a4 = PageOf(595.3, 841.9, 72, 72, 90, 90);
    EXPECT_DOUBLE_EQ(TextWatermarkSize(2, 1, 315, a4, TextSize::Half).Width, 595.3 / 2);
    EXPECT_DOUBLE_EQ(TextWatermarkSize(2, 1, 315, a4, TextSize::Quarter).Width, 595.3 / 4);
    EXPECT_DOUBLE_EQ(TextWatermarkSize(10, 1, 0, a4, TextSize::Half).Width, 595.3 / 2);
    // Half the width of a landscape page, diagonal, would take a text of three lines past the
    // top and bottom edges.
    const SectionMetrics landscape = PageOf(841.9, 595.3, 90, 90, 72, 72);
    const WatermarkSize shrunk = TextWatermarkSize(1, 1.5, 315, landscape, TextSize::Half);
    EXPECT_LT(shrunk.Width, 841.9 / 2);
    EXPECT_NEAR(HalfExtent(shrunk.Width, shrunk.Height, 315).second, 595.3 / 2, 1e-6);
}

}  // namespace
}  // namespace inkveil::testing
