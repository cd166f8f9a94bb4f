// The rules of order both watermarks keep as they are made: each checked on its own, whatever
// else the operation sets in between.
#include <algorithm>

#include "pass_fixture.h"

namespace inkveil::testing {
namespace {

struct WatermarkCase {
    const char* name;
    Operation operation;
    int scaleChoice;
    const char* namePrefix;  // the name Word gives a watermark of this kind, before its digits
};

const WatermarkCase kWatermarks[] = {
    {"Text", Operation::AddTextWatermark, kScaleAuto, "PowerPlusWaterMarkObject"},
    {"PictureAutomatic", Operation::AddPictureWatermark, kScaleAuto, "WordPictureWatermark"},
    {"PicturePageSize", Operation::AddPictureWatermark, kScalePageSize, "WordPictureWatermark"},
    {"PictureScaled", Operation::AddPictureWatermark, ScaleIndexOf(ScaleKind::Factor),
     "WordPictureWatermark"},
};

class WatermarkPlacementTest : public PassTest,
                               public ::testing::WithParamInterface<WatermarkCase> {
  protected:
    void SetUp() override {
        auto& section = Doc().Sections[0];
        section.PageWidth = 600;
        section.PageHeight = 800;
        settings.Operation = GetParam().operation;
        settings.ScaleChoice = GetParam().scaleChoice;
        settings.PicturePath = "/pictures/logo.png";
        RunPass();
        ASSERT_EQ(Doc().HeaderShapes.size(), 1u);
    }

    // The positions of the calls that set the watermark's size.
    std::vector<int> SizeCalls() const {
        std::vector<int> found;
        for (const char* prefix :
             {"Shape.Height = ", "Shape.Width = ", "Shape.ScaleWidth(", "Shape.ScaleHeight("}) {
            const auto at = PositionsOf(prefix);
            found.insert(found.end(), at.begin(), at.end());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // The position of the first call that centres the watermark.
    int FirstPositionCall() const {
        const auto left = PositionsOf("Shape.Left = ");
        const auto top = PositionsOf("Shape.Top = ");
        EXPECT_FALSE(left.empty() || top.empty());
        return left.empty() || top.empty() ? -1 : std::min(left.front(), top.front());
    }
};

TEST_P(WatermarkPlacementTest, IsNamedBeforeAnythingElseIsSetOnIt) {
    const auto added = PositionsOf("HeaderFooter.Shapes.Add");
    ASSERT_EQ(added.size(), 1u);
    const std::size_t naming = static_cast<std::size_t>(added[0]) + 1;
    ASSERT_LT(naming, recorder.Calls.size());
    // Word's own name for a watermark of its kind, with digits of its own.
    const std::string prefix = std::string("Shape.Name = ") + GetParam().namePrefix;
    const std::string& call = recorder.Calls[naming];
    ASSERT_EQ(call.rfind(prefix, 0), 0u) << call;
    const std::string digits = call.substr(prefix.size());
    EXPECT_TRUE(digits.size() >= 8 && digits.find_first_not_of("0123456789") == std::string::npos)
        << digits;
    EXPECT_EQ(PositionsOf("Shape.Name = ").size(), 1u);
    EXPECT_EQ("Shape.Name = " + Doc().HeaderShapes[0]->Name, call);
}

TEST_P(WatermarkPlacementTest, FloatsOverTheTextCentredOnTheMargins) {
    EXPECT_EQ(ValuesSet("Shape.WrapFormat.AllowOverlap"), std::vector<std::string>{"true"});
    EXPECT_EQ(ValuesSet("Shape.WrapFormat.Side"), std::vector<std::string>{"3"});
    EXPECT_EQ(ValuesSet("Shape.WrapFormat.Type"), std::vector<std::string>{"3"});
    EXPECT_EQ(ValuesSet("Shape.RelativeHorizontalPosition"), std::vector<std::string>{"0"});
    EXPECT_EQ(ValuesSet("Shape.RelativeVerticalPosition"), std::vector<std::string>{"0"});
    EXPECT_EQ(ValuesSet("Shape.Left"), std::vector<std::string>{"-999995"});
    EXPECT_EQ(ValuesSet("Shape.Top"), std::vector<std::string>{"-999995"});
}

// Left and Top are taken relative to whatever the anchors are when they are set.
TEST_P(WatermarkPlacementTest, TheAnchorsAreSetBeforeThePosition) {
    EXPECT_TRUE(AllBefore("Shape.RelativeHorizontalPosition = ", "Shape.Left = "));
    EXPECT_TRUE(AllBefore("Shape.RelativeHorizontalPosition = ", "Shape.Top = "));
    EXPECT_TRUE(AllBefore("Shape.RelativeVerticalPosition = ", "Shape.Left = "));
    EXPECT_TRUE(AllBefore("Shape.RelativeVerticalPosition = ", "Shape.Top = "));
}

// Word centres the shape at the size it has then: a size set later moves its centre.
TEST_P(WatermarkPlacementTest, IsCentredAtItsFinalSize) {
    const std::vector<int> sizes = SizeCalls();
    ASSERT_FALSE(sizes.empty());
    EXPECT_LT(sizes.back(), FirstPositionCall());
}

// Only a locked aspect ratio keeps the proportions while one side after the other is set.
TEST_P(WatermarkPlacementTest, TheAspectRatioIsLockedBeforeAnySizeIsSet) {
    const auto lock = PositionsOf("Shape.LockAspectRatio = true");
    ASSERT_EQ(lock.size(), 1u);
    const std::vector<int> sizes = SizeCalls();
    ASSERT_FALSE(sizes.empty());
    EXPECT_LT(lock[0], sizes.front());
}

// Setting the wrapping or the position after the z-order puts the shape back in front of the
// text: sending it behind the text is the last thing done to it.
TEST_P(WatermarkPlacementTest, IsSentBehindTheTextLast) {
    const auto shapeCalls = PositionsOf("Shape.");
    ASSERT_FALSE(shapeCalls.empty());
    EXPECT_EQ(recorder.Calls[static_cast<std::size_t>(shapeCalls.back())], "Shape.ZOrder(5)");
    EXPECT_EQ(recorder.CountOf("Shape.ZOrder(5)"), 1);
    EXPECT_EQ(Doc().HeaderShapes[0]->WrapType, word::wdWrapBehind);
}

INSTANTIATE_TEST_SUITE_P(Watermarks, WatermarkPlacementTest, ::testing::ValuesIn(kWatermarks),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace inkveil::testing
