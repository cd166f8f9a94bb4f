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
        settings.Operation = Operation::AddPictureWatermark;
        settings.PicturePath = "/pictures/logo.png";
    }

    // The calls that format the first picture, after it is added and named.
    std::vector<std::string> CallsAfterAdd() const {
        const int add = recorder.IndexOf(
            "HeaderFooter.Shapes.AddPicture(/pictures/logo.png, false, true, anchor "
            "section1.header1)");
        const int last = recorder.IndexOf("Shape.ZOrder(5)", add);
        EXPECT_GE(add, 0);
        EXPECT_GT(last, add);
        EXPECT_EQ(recorder.Calls.at(add + 1).rfind("Shape.Name = WordPictureWatermark", 0), 0u);
        return {recorder.Calls.begin() + add + 2, recorder.Calls.begin() + last + 1};
    }
};

TEST_F(PictureWatermarkTest, AutomaticScaleFillsTheFreeAreaAndEndsBehindTheText) {
    RunPass();
    const std::vector<std::string> expected = {
        "Shape.PictureFormat.Brightness = 0.85",
        "Shape.PictureFormat.Contrast = 0.15",
        "Shape.LockAspectRatio = true",
        "Shape.Height = 600",
        "Shape.Width = 450",
        "Shape.WrapFormat.AllowOverlap = true",
        "Shape.WrapFormat.Side = 3",
        "Shape.WrapFormat.Type = 3",
        "Shape.RelativeHorizontalPosition = 0",
        "Shape.RelativeVerticalPosition = 0",
        "Shape.Left = -999995",
        "Shape.Top = -999995",
        "Shape.ZOrder(5)",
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
        return std::vector<std::string>{"Shape.ScaleWidth(" + f + ", true, 0)",
                                        "Shape.ScaleHeight(" + f + ", true, 0)"};
    };
    const ScaleCase cases[] = {
        {1, "", {"Shape.Width = 600", "Shape.Height = 800"}},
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
            std::find(after.begin(), after.end(), "Shape.RelativeVerticalPosition = 0");
        const auto centre = std::find(after.begin(), after.end(), "Shape.Left = -999995");
        ASSERT_NE(wrapEnd, after.end());
        ASSERT_NE(centre, after.end());
        EXPECT_EQ(std::vector<std::string>(wrapEnd + 1, centre), c.sizeCalls)
            << "choice " << c.choice << " " << c.percent;
        EXPECT_EQ(after.back(), "Shape.ZOrder(5)");
        // Only the automatic choice sizes the picture before the wrap settings.
        EXPECT_EQ(std::find(after.begin(), wrapEnd, "Shape.Height = 600"), wrapEnd);
    }
}

TEST_F(PictureWatermarkTest, WithoutWashoutBrightnessAndContrastAreStillSet) {
    settings.Washout = false;
    RunPass();
    EXPECT_TRUE(
        InOrder({"Shape.PictureFormat.Brightness = 0.5", "Shape.PictureFormat.Contrast = 0.5"}));
}

TEST_F(PictureWatermarkTest, EveryShownHeaderOfEverySectionGetsOnePicture) {
    Doc().Sections.resize(2, Doc().Sections[0]);
    Doc().Sections[0].HeaderExists = {true, true, true};
    Doc().Sections[1].HeaderExists = {true, false, false};
    Doc().Sections[1].LinkToPrevious = {false, false, false};
    Doc().Sections[1].PageWidth = 800;  // the second section is sized by its own metrics
    Doc().Sections[1].PageHeight = 600;
    settings.ScaleChoice = 1;
    RunPass();
    std::vector<std::string> labels;
    for (const auto& shape : Doc().HeaderShapes) {
        labels.push_back(shape->Label);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"section1.header2", "section1.header3",
                                                "section1.header1", "section2.header1"}));
    EXPECT_TRUE(InOrder(
        {"Shape.Width = 600", "Shape.Width = 600", "Shape.Width = 600", "Shape.Width = 800"}));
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
        EXPECT_EQ(recorder.IndexOf("Shape.ZOrder(5)"), -1);
    }
}

}  // namespace
}  // namespace inkveil::testing
