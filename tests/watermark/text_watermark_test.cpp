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

using Strings = std::vector<std::string>;

TEST_F(TextWatermarkTest, IsWordArtOfTheTextAndFontAnchoredInTheHeader) {
    RunPass();
    EXPECT_EQ(CallsStartingWith("HeaderFooter.Shapes.Add"),
              Strings{"HeaderFooter.Shapes.AddTextEffect(0, 公司绝密, 宋体, 1, false, false, 0, 0, "
                      "anchor section1.header1)"});
    ASSERT_EQ(Doc().HeaderShapes.size(), 1u);
    EXPECT_EQ(Doc().HeaderShapes[0]->Type, word::msoTextEffect);
}

// Fill.Solid turns the fill into one plain colour: the colour and the transparency are set on
// that fill, after it.
TEST_F(TextWatermarkTest, TheFillIsMadeVisibleAndSolidBeforeItsColourAndTransparency) {
    RunPass();
    EXPECT_TRUE(InOrder({"Shape.Fill.Visible = true", "Shape.Fill.Solid"}));
    EXPECT_TRUE(AllBefore("Shape.Fill.Solid", "Shape.Fill.ForeColor.RGB = "));
    EXPECT_TRUE(AllBefore("Shape.Fill.Solid", "Shape.Fill.Transparency = "));
}

// With the aspect ratio locked Word keeps the WordArt's proportions whichever side is set, so
// the side set last decides: the width, which is what the size rule computes.
TEST_F(TextWatermarkTest, TheHeightIsSetBeforeTheWidthWithTheAspectRatioLocked) {
    settings.SizeMode = TextSize::Half;
    RunPass();
    // The fake's WordArt comes at 100 x 50: half the page's width is 300, so 150 high.
    EXPECT_EQ(ValuesSet("Shape.LockAspectRatio"), Strings{"true"});
    EXPECT_EQ(ValuesSet("Shape.Height"), Strings{"150"});
    EXPECT_EQ(ValuesSet("Shape.Width"), Strings{"300"});
    EXPECT_TRUE(AllBefore("Shape.LockAspectRatio = true", "Shape.Height = "));
    EXPECT_TRUE(AllBefore("Shape.Height = ", "Shape.Width = "));
    ASSERT_EQ(Doc().HeaderShapes.size(), 1u);
    EXPECT_FLOAT_EQ(Doc().HeaderShapes[0]->Width, 300);
    EXPECT_FLOAT_EQ(Doc().HeaderShapes[0]->Height, 150);
}

struct SettingsCase {
    int sizeMode;
    Layout layout;
    bool semiTransparent;
    std::uint32_t color;
    std::string rgb, transparency, rotation;  // the values the WordArt is given
    double width, height;
};

TEST_F(TextWatermarkTest, SizeLayoutTransparencyAndColourFollowTheSettings) {
    // Margins 90 left and right, 72 at top and bottom: 420 x 656 inside them. Diagonal, the
    // 2:1 box fits where its rotated box is 420 wide: 420 / (1.5 x sin 45).
    const double diagonal = 420 / (1.5 * std::sqrt(0.5));
    const SettingsCase cases[] = {
        {1, Layout::Diagonal, true, 12632256, "12632256", "0.5", "315", 300, 150},
        {0, Layout::Diagonal, true, kButtonFaceColor, "15", "0.5", "315", diagonal, diagonal / 2},
        {2, Layout::Horizontal, false, 255, "255", "0", "0", 150, 75},
        {-1, Layout::Diagonal, true, 0x00FF8000, "16744448", "0.5", "315", diagonal, diagonal / 2},
        {0, Layout::Horizontal, true, 0, "0", "0.5", "0", 420, 210},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("size mode " + std::to_string(c.sizeMode) + ", colour " +
                     std::to_string(c.color));
        settings.SizeMode = static_cast<TextSize>(c.sizeMode);
        settings.Layout = c.layout;
        settings.SemiTransparent = c.semiTransparent;
        settings.TextColor = c.color;
        Doc().HeaderShapes.clear();
        RunPass();
        EXPECT_EQ(ValuesSet("Shape.Fill.ForeColor.RGB"), Strings{c.rgb});
        EXPECT_EQ(ValuesSet("Shape.Fill.Transparency"), Strings{c.transparency});
        EXPECT_EQ(ValuesSet("Shape.Rotation"), Strings{c.rotation});
        // What every text watermark gets: plain letters, filled, without an outline.
        EXPECT_EQ(ValuesSet("Shape.TextEffect.NormalizedHeight"), Strings{"false"});
        EXPECT_EQ(ValuesSet("Shape.Line.Visible"), Strings{"false"});
        EXPECT_EQ(ValuesSet("Shape.Fill.Visible"), Strings{"true"});
        EXPECT_EQ(recorder.CountOf("Shape.Fill.Solid"), 1);
        ASSERT_EQ(Doc().HeaderShapes.size(), 1u);
        EXPECT_NEAR(Doc().HeaderShapes[0]->Width, c.width, 0.01);
        EXPECT_NEAR(Doc().HeaderShapes[0]->Height, c.height, 0.01);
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
