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

    // The calls that set the picture's size, in order.
    std::vector<std::string> SizeCalls() const {
        std::vector<std::string> found;
        for (const auto& call : recorder.Calls) {
            for (const char* prefix :
                 {"Shape.Height = ", "Shape.Width = ", "Shape.ScaleWidth(", "Shape.ScaleHeight("}) {
                if (call.rfind(prefix, 0) == 0) {
                    found.push_back(call);
                }
            }
        }
        return found;
    }
};

using Strings = std::vector<std::string>;

TEST_F(PictureWatermarkTest, IsTheImageEmbeddedAndAnchoredInTheHeader) {
    RunPass();
    EXPECT_EQ(CallsStartingWith("HeaderFooter.Shapes.Add"),
              Strings{"HeaderFooter.Shapes.AddPicture(/pictures/logo.png, false, true, anchor "
                      "section1.header1)"});
    ASSERT_EQ(Doc().HeaderShapes.size(), 1u);
    EXPECT_EQ(Doc().HeaderShapes[0]->Type, word::msoPicture);
}

// The automatic scale fills the free area: height, then width, so that with the aspect ratio
// locked the width decides; and it does so before the wrap settings.
TEST_F(PictureWatermarkTest, AutomaticScaleFillsTheFreeAreaBeforeTheWrapSettings) {
    RunPass();
    EXPECT_EQ(ValuesSet("Shape.PictureFormat.Brightness"), Strings{"0.85"});
    EXPECT_EQ(ValuesSet("Shape.PictureFormat.Contrast"), Strings{"0.15"});
    EXPECT_EQ(SizeCalls(), (Strings{"Shape.Height = 600", "Shape.Width = 450"}));
    EXPECT_TRUE(AllBefore("Shape.Width = ", "Shape.WrapFormat."));
    // The fake's picture comes at 100 x 50.
    ASSERT_EQ(Doc().HeaderShapes.size(), 1u);
    EXPECT_FLOAT_EQ(Doc().HeaderShapes[0]->Width, 450);
    EXPECT_FLOAT_EQ(Doc().HeaderShapes[0]->Height, 225);
}

struct ScaleCase {
    const char* entry;  // the scale list's entry; none chosen when null
    std::string percent;
    Strings sizeCalls;
    float width, height;  // the picture's final size; it comes at 100 x 50
};

// The position of the scale list's entry, as a run holds the choice.
int ChoiceOf(const char* entry) {
    for (std::size_t i = 0; entry != nullptr && i < kPictureScales.size(); ++i) {
        if (kPictureScales[i].Caption == entry) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST_F(PictureWatermarkTest, EachScaleChoiceHasItsSizeStepAfterTheAnchors) {
    auto scaled = [](const std::string& f) {
        return Strings{"Shape.ScaleWidth(" + f + ", true, 0)",
                       "Shape.ScaleHeight(" + f + ", true, 0)"};
    };
    const ScaleCase cases[] = {
        // The page's width, then its height: the height set last decides.
        {"页面大小", "", {"Shape.Width = 600", "Shape.Height = 800"}, 1600, 800},
        {"500%", "", scaled("5"), 500, 250},
        {"200%", "", scaled("2"), 200, 100},
        {"150%", "", scaled("1.5"), 150, 75},
        {"100%", "", scaled("1"), 100, 50},
        {"50%", "", scaled("0.5"), 50, 25},
        {"自定义", "150", scaled("1.5"), 150, 75},
        {"自定义", "12.5", scaled("0.12"), 12, 6},
        {"自定义", "13.5", scaled("0.14"), 14, 7},
        {nullptr, "", {}, 100, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry != nullptr ? c.entry : "no entry") + " " + c.percent);
        settings.ScaleChoice = ChoiceOf(c.entry);
        ASSERT_TRUE(c.entry == nullptr || settings.ScaleChoice >= 0);
        settings.ScalePercent = c.percent;
        Doc().HeaderShapes.clear();
        RunPass();
        EXPECT_EQ(SizeCalls(), c.sizeCalls);
        if (!c.sizeCalls.empty()) {
            // Only the automatic choice sizes the picture before the wrap settings; the others
            // once it floats on its anchors, before it is centred.
            EXPECT_TRUE(AllBefore("Shape.RelativeVerticalPosition = ", c.sizeCalls.front()));
            EXPECT_TRUE(AllBefore(c.sizeCalls.back(), "Shape.Left = "));
        }
        // Still centred and sent behind the text, also without a size step.
        EXPECT_EQ(ValuesSet("Shape.Left"), Strings{"-999995"});
        EXPECT_EQ(CallsStartingWith("Shape.").back(), "Shape.ZOrder(5)");
        ASSERT_EQ(Doc().HeaderShapes.size(), 1u);
        EXPECT_NEAR(Doc().HeaderShapes[0]->Width, c.width, 0.01);
        EXPECT_NEAR(Doc().HeaderShapes[0]->Height, c.height, 0.01);
    }
}

TEST_F(PictureWatermarkTest, WithoutWashoutBrightnessAndContrastAreStillSet) {
    settings.Washout = false;
    RunPass();
    EXPECT_EQ(ValuesSet("Shape.PictureFormat.Brightness"), Strings{"0.5"});
    EXPECT_EQ(ValuesSet("Shape.PictureFormat.Contrast"), Strings{"0.5"});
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
