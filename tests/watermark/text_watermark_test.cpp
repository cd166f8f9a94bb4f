#include "pass_fixture.h"

namespace inkveil::testing {
namespace {

class TextWatermarkTest : public PassTest {
  protected:
    void SetUp() override {
        Doc().Sections[0].PageWidth = 600;
        Doc().Sections[0].PageHeight = 800;
        settings.Operation = Operation::TextWatermark;
    }
};

TEST_F(TextWatermarkTest, MakesTheCallsInTheirOrderHeightBeforeWidth) {
    settings.SizeMode = 1;
    settings.TextColor = 12632256;
    RunPass();
    const std::vector<std::string> expected = {
        "Selection.HeaderFooter",
        "HeaderFooter.Shapes",
        "HeaderFooter.Shapes.AddTextEffect(0, 公司绝密, 宋体, 1, false, false, 0, 0)",
        "Shape.Select",
        "Shape.TextEffect.NormalizedHeight = false",
        "Shape.Line.Visible = false",
        "Shape.Fill.Visible = true",
        "Shape.Fill.Solid",
        "Shape.Fill.ForeColor.RGB = 12632256",
        "Shape.Fill.Transparency = 0.5",
        "Shape.Rotation = 315",
        "Shape.LockAspectRatio = true",
        "Shape.Height = 400",
        "Shape.Width = 300",
        "Selection.ShapeRange",
        "ShapeRange.WrapFormat.AllowOverlap = true",
        "ShapeRange.WrapFormat.Side = 3",
        "ShapeRange.WrapFormat.Type = 3",
        "ShapeRange.RelativeHorizontalPosition = 0",
        "ShapeRange.RelativeVerticalPosition = 0",
        "ShapeRange.Left = -999995",
        "ShapeRange.Top = -999995",
    };
    const int start = recorder.IndexOf("Selection.HeaderFooter");
    ASSERT_GE(start, 0);
    EXPECT_EQ(std::vector<std::string>(recorder.Calls.begin() + start, recorder.Calls.end()),
              expected);
}

struct SettingsCase {
    int sizeMode;
    Layout layout;
    bool semiTransparent;
    std::uint32_t color;
    std::vector<std::string> calls;
};

TEST_F(TextWatermarkTest, SizeLayoutTransparencyAndColourFollowTheSettings) {
    const SettingsCase cases[] = {
        {0,
         Layout::Diagonal,
         true,
         kButtonFaceColor,
         {"Shape.Fill.ForeColor.RGB = 15", "Shape.Fill.Transparency = 0.5", "Shape.Rotation = 315",
          "Shape.Height = 800", "Shape.Width = 600"}},
        {2,
         Layout::Horizontal,
         false,
         255,
         {"Shape.Fill.ForeColor.RGB = 255", "Shape.Fill.Transparency = 0", "Shape.Rotation = 0",
          "Shape.Height = 200", "Shape.Width = 150"}},
        {-1,
         Layout::Diagonal,
         true,
         0x00FF8000,
         {"Shape.Fill.ForeColor.RGB = 16744448", "Shape.Height = 800", "Shape.Width = 600"}},
    };
    for (const auto& c : cases) {
        settings.SizeMode = c.sizeMode;
        settings.Layout = c.layout;
        settings.SemiTransparent = c.semiTransparent;
        settings.TextColor = c.color;
        Doc().HeaderShapes.clear();
        RunPass();
        EXPECT_TRUE(InOrder(c.calls)) << "size mode " << c.sizeMode;
    }
}

TEST_F(TextWatermarkTest, GoesIntoTheHeaderOfEachSectionsFirstPage) {
    Doc().Sections.resize(3);
    Doc().Sections[1].HeaderExists = {true, true, false};  // a distinct first page
    settings.WatermarkText = "样本";
    RunPass();
    std::vector<std::string> labels;
    for (const auto& shape : Doc().HeaderShapes) {
        EXPECT_EQ(shape->Type, word::msoTextEffect);
        labels.push_back(shape->Label);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"section1.header1", "section2.header2",
                                                "section3.header1"}));
}

TEST_F(TextWatermarkTest, ASecondRunAddsASecondWatermark) {
    RunPass();
    RunPass();
    EXPECT_EQ(Doc().HeaderShapes.size(), 2u);
}

}  // namespace
}  // namespace inkveil::testing
