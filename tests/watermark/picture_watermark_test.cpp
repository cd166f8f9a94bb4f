#include "pass_fixture.h"

namespace inkveil::testing {
namespace {

class PictureWatermarkTest : public PassTest {
  protected:
    void SetUp() override {
        // Free area 600 high and 450 wide on a page of 600 x 800.
        auto& section = Doc().Sections[0];
        section.PageWidth = 600;
        section.PageHeight = 800;
        section.LeftMargin = section.RightMargin = 75;
        section.TopMargin = section.BottomMargin = 50;
        section.HeaderDistance = section.FooterDistance = 50;
        settings.Operation = Operation::PictureWatermark;
        settings.PicturePath = "/pictures/logo.png";
    }

    std::vector<std::string> CallsAfterAdd() const {
        const int add = recorder.IndexOf(
            "HeaderFooter.Shapes.AddPicture(/pictures/logo.png, "
            "false, true)");
        const int last = recorder.IndexOf("ShapeRange.ZOrder(5)", add);
        EXPECT_GE(add, 0);
        EXPECT_GT(last, add);
        return {recorder.Calls.begin() + add + 1, recorder.Calls.begin() + last + 1};
    }
};

TEST_F(PictureWatermarkTest, AutomaticScaleFillsTheFreeAreaAndEndsBehindTheText) {
    RunPass();
    const std::vector<std::string> expected = {
        "Shape.Select",
        "Selection.ShapeRange",
        "ShapeRange.PictureFormat.Brightness = 0.85",
        "ShapeRange.PictureFormat.Contrast = 0.15",
        "ShapeRange.LockAspectRatio = true",
        "ShapeRange.Height = 600",
        "ShapeRange.Width = 450",
        "ShapeRange.WrapFormat.AllowOverlap = true",
        "ShapeRange.WrapFormat.Side = 3",
        "ShapeRange.WrapFormat.Type = 3",
        "ShapeRange.RelativeHorizontalPosition = 0",
        "ShapeRange.RelativeVerticalPosition = 0",
        "ShapeRange.Left = -999995",
        "ShapeRange.Top = -999995",
        "ShapeRange.ZOrder(5)",
    };
    EXPECT_EQ(CallsAfterAdd(), expected);
}

struct ScaleCase {
    int choice;
    std::string percent;
    std::vector<std::string> sizeCalls;  // between the wrap settings and the centring
};

TEST_F(PictureWatermarkTest, EachScaleChoiceHasItsSizeStep) {
    auto scaled = [](const std::string& f) {
        return std::vector<std::string>{"ShapeRange.ScaleWidth(" + f + ", true, 0)",
                                        "ShapeRange.ScaleHeight(" + f + ", true, 0)"};
    };
    const ScaleCase cases[] = {
        {1, "", {"ShapeRange.Width = 600", "ShapeRange.Height = 800"}},
        {2, "", scaled("5")},
        {3, "", scaled("2")},
        {4, "", scaled("1.5")},
        {5, "", scaled("1")},
        {6, "", scaled("0.5")},
        {7, "150", scaled("1.5")},
        {7, "12.5", scaled("0.12")},
        {7, "13.5", scaled("0.14")},
        {-1, "", {}},
    };
    for (const auto& c : cases) {
        settings.ScaleChoice = c.choice;
        settings.ScalePercent = c.percent;
        Doc().HeaderShapes.clear();
        RunPass();
        const auto after = CallsAfterAdd();
        const auto wrapEnd =
            std::find(after.begin(), after.end(), "ShapeRange.RelativeVerticalPosition = 0");
        const auto centre = std::find(after.begin(), after.end(), "ShapeRange.Left = -999995");
        ASSERT_NE(wrapEnd, after.end());
        ASSERT_NE(centre, after.end());
        EXPECT_EQ(std::vector<std::string>(wrapEnd + 1, centre), c.sizeCalls)
            << "choice " << c.choice << " " << c.percent;
        EXPECT_EQ(after.back(), "ShapeRange.ZOrder(5)");
        // Only the automatic choice sizes the picture before the wrap settings.
        EXPECT_EQ(std::find(after.begin(), wrapEnd, "ShapeRange.Height = 600"), wrapEnd);
    }
}

TEST_F(PictureWatermarkTest, WithoutWashoutBrightnessAndContrastAreStillSet) {
    settings.Washout = false;
    RunPass();
    EXPECT_TRUE(InOrder(
        {"ShapeRange.PictureFormat.Brightness = 0.5", "ShapeRange.PictureFormat.Contrast = 0.5"}));
}

TEST_F(PictureWatermarkTest, EveryExistingHeaderOfEverySectionGetsOnePicture) {
    Doc().Sections.resize(2, Doc().Sections[0]);
    Doc().Sections[0].HeaderExists = {true, true, true};
    Doc().Sections[1].HeaderExists = {true, false, false};
    Doc().Sections[1].PageWidth = 800;  // the second section is sized by its own metrics
    Doc().Sections[1].PageHeight = 600;
    settings.ScaleChoice = 1;
    RunPass();
    std::vector<std::string> labels;
    for (const auto& shape : Doc().HeaderShapes) {
        labels.push_back(shape->Label);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"section1.header1", "section1.header2",
                                                "section1.header3", "section2.header1"}));
    EXPECT_TRUE(InOrder({"ShapeRange.Width = 600", "ShapeRange.Width = 600",
                         "ShapeRange.Width = 600", "ShapeRange.Width = 800"}));
}

TEST_F(PictureWatermarkTest, AScalePercentThatIsNoNumberFailsTheDocument) {
    settings.ScaleChoice = kScaleCustom;
    for (const auto& [percent, description] :
         {std::pair{"", "类型不匹配"}, {"1.2.3", "类型不匹配"}, {"40000", "溢出"}}) {
        settings.ScalePercent = percent;
        try {
            RunPass();
            ADD_FAILURE() << percent;
        } catch (const word::AutomationError& e) {
            EXPECT_STREQ(e.what(), description);
        }
        EXPECT_EQ(recorder.IndexOf("ShapeRange.ZOrder(5)"), -1);
    }
}

}  // namespace
}  // namespace inkveil::testing
