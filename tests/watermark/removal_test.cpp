/*
 * Runs the removal operation over a fake document and checks what goes from the background, the
 * headers and the body. By default the header loop takes only shapes it judges to be watermarks,
 * while ClearAllHeaderShapes takes them all; ClearPictures and ClearTextEffects open up the body.
 * Header shapes are selected and deleted through the selection, body items are deleted directly,
 * and both kinds of loop run from the last item down. SetUp fills the lists whose labels the tests
 * then compare.
 */
#include "pass_fixture.h"

namespace inkveil::testing {
namespace {

using word::msoPicture;
using word::msoTextEffect;
using word::wdInlineShapePicture;

// Types that neither body flag covers, so body shapes of these types must survive in every flag
// case.
constexpr int kTextBox = 17;
constexpr int kChart = 3;
constexpr int kInlineChart = 12;

class RemovalTest : public PassTest {
  protected:
    // The flag test calls this again to refill the lists. It leaves the Clear flags as they are,
    // so a test that repeats it must set each flag it relies on.
    void SetUp() override {
        settings.Operation = Operation::RemoveWatermarks;
        Doc().HeaderShapes = {ShapeOf(msoTextEffect, 300, 100, "watermark"),
                              ShapeOf(msoPicture, 50, 20, "logo"), ShapeOf(1, 400, 1, "line")};
        Doc().BodyShapes = {ShapeOf(msoPicture, 10, 10, "picture1"),
                            ShapeOf(msoPicture, 10, 10, "picture2"),
                            ShapeOf(msoTextEffect, 10, 10, "wordart"),
                            ShapeOf(kTextBox, 10, 10, "textbox"), ShapeOf(kChart, 10, 10, "chart")};
        Doc().InlineShapes = {ShapeOf(wdInlineShapePicture, 10, 10, "inline1"),
                              ShapeOf(wdInlineShapePicture, 10, 10, "inline2"),
                              ShapeOf(kInlineChart, 10, 10, "inlinechart")};
    }
};

using Strings = std::vector<std::string>;

TEST_F(RemovalTest, OnRequestClearsTheBackgroundAndEveryHeaderShapeDownwards) {
    settings.ClearAllHeaderShapes = true;
    RunPass();
    EXPECT_TRUE(Doc().HeaderShapes.empty());
    EXPECT_EQ(ValuesSet("Background.Fill.Visible"), Strings{"false"});
    // From the last down, each shape selected as it is fetched afresh and deleted through the
    // selection at once.
    EXPECT_EQ(Fetched("HeaderFooter.Shapes"), (std::vector<int>{3, 2, 1}));
    // Going down keeps the remaining indexes valid: once item 3 is gone, items 2 and 1 have not
    // moved.
    EXPECT_EQ(CallsJustBefore("Shape.Select"),
              (Strings{"HeaderFooter.Shapes.Item(3)", "HeaderFooter.Shapes.Item(2)",
                       "HeaderFooter.Shapes.Item(1)"}));
    // Nothing may come between selecting and deleting, since the deletion acts on whatever is
    // selected at that moment.
    EXPECT_EQ(CallsJustBefore("Selection.Delete"), Strings(3, "Shape.Select"));
    // Without a flag the body is not looked at.
    EXPECT_EQ(recorder.IndexOf("Document.Shapes.Count"), -1);
    EXPECT_EQ(recorder.IndexOf("Document.InlineShapes.Count"), -1);
    EXPECT_EQ(Doc().BodyShapes.size(), 5u);
    EXPECT_EQ(Doc().InlineShapes.size(), 3u);
}

struct FlagCase {
    bool pictures, textEffects;
    std::vector<std::string> bodyLeft, inlineLeft;
};

TEST_F(RemovalTest, TheFlagsChooseWhatGoesFromTheBody) {
    // ClearTextEffects has no effect on inline items: the second case keeps all three, where
    // ClearPictures takes two.
    const FlagCase cases[] = {
        {true, false, {"wordart", "textbox", "chart"}, {"inlinechart"}},
        {false,
         true,
         {"picture1", "picture2", "textbox", "chart"},
         {"inline1", "inline2", "inlinechart"}},
        {true, true, {"textbox", "chart"}, {"inlinechart"}},
    };
    for (const auto& c : cases) {
        // The previous case has already deleted from the lists.
        SetUp();
        settings.ClearPictures = c.pictures;
        settings.ClearTextEffects = c.textEffects;
        RunPass();
        EXPECT_EQ(Labels(Doc().BodyShapes), c.bodyLeft);
        EXPECT_EQ(Labels(Doc().InlineShapes), c.inlineLeft);
        // The inline loop runs even when it can delete nothing.
        EXPECT_GE(recorder.IndexOf("Document.InlineShapes.Count"), 0);
    }
}

// A deletion moves the items after it: from the last down, each visited item is fetched afresh by
// its index for every call, so that of two adjacent pictures both go.
TEST_F(RemovalTest, BodyItemsAreFetchedAfreshFromTheLastDown) {
    settings.ClearPictures = true;
    RunPass();
    EXPECT_EQ(Labels(Doc().BodyShapes), (Strings{"wordart", "textbox", "chart"}));
    EXPECT_EQ(Labels(Doc().InlineShapes), Strings{"inlinechart"});
    // The header loop before it reads the types of the header shapes.
    const int body = recorder.IndexOf("Document.Shapes.Count");
    EXPECT_EQ(
        CallsJustBefore("Shape.Type", body),
        (Strings{"Document.Shapes.Item(5)", "Document.Shapes.Item(4)", "Document.Shapes.Item(3)",
                 "Document.Shapes.Item(2)", "Document.Shapes.Item(1)"}));
    // All five types are read but just items 2 and 1 are pictures, and each is fetched a second
    // time for its deletion, after the fetch that served the type test.
    EXPECT_EQ(CallsJustBefore("Shape.Delete"),
              (Strings{"Document.Shapes.Item(2)", "Document.Shapes.Item(1)"}));
    EXPECT_EQ(CallsJustBefore("InlineShape.Type"),
              (Strings{"Document.InlineShapes.Item(3)", "Document.InlineShapes.Item(2)",
                       "Document.InlineShapes.Item(1)"}));
    EXPECT_EQ(CallsJustBefore("InlineShape.Delete"),
              (Strings{"Document.InlineShapes.Item(2)", "Document.InlineShapes.Item(1)"}));
}

TEST_F(RemovalTest, OnlyTheWatermarksOfTheHeadersAndFootersGo) {
    // A shape wrapped behind the text, which makes a watermark of some types only.
    auto behind = [](int type, const std::string& label) {
        auto shape = ShapeOf(type, 100, 100, label);
        shape->WrapType = word::wdWrapBehind;
        return shape;
    };
    // Both named shapes are pictures like the logo that stays, so it is the name that condemns
    // them.
    auto named = [](const std::string& name, const std::string& label) {
        auto shape = ShapeOf(msoPicture, 100, 100, label);
        shape->Name = name;
        return shape;
    };
    // Three ways to count as a watermark: being a text effect, even when not set behind the text;
    // bearing one of the two names; or lying behind the text as a picture, linked picture,
    // autoshape or group. A text box or a line stays even behind the text. That makes 1 + 2 + 4 =
    // 7 that go and 5 of the 12 that stay.
    Doc().HeaderShapes = {ShapeOf(msoTextEffect, 300, 100, "wordart"),
                          named("PowerPlusWaterMarkObject357870517", "word text watermark"),
                          named("WordPictureWatermark80052084", "word picture watermark"),
                          behind(msoPicture, "picture behind"),
                          behind(word::msoLinkedPicture, "linked picture behind"),
                          behind(word::msoAutoShape, "shape behind"),
                          behind(word::msoGroup, "group behind"),
                          ShapeOf(msoPicture, 50, 20, "logo in front"),
                          behind(kTextBox, "text box behind"),
                          behind(word::msoLine, "line behind"),
                          ShapeOf(kTextBox, 50, 20, "text box"),
                          ShapeOf(1, 400, 1, "line")};
    RunPass();
    EXPECT_EQ(Labels(Doc().HeaderShapes),
              (std::vector<std::string>{"logo in front", "text box behind", "line behind",
                                        "text box", "line"}));
    EXPECT_EQ(recorder.CountOf("Selection.Delete"), 7);
    // Each shape that goes is selected as it is fetched afresh, not as it was when tested.
    const std::vector<std::string> selected = CallsJustBefore("Shape.Select");
    EXPECT_EQ(selected.size(), 7u);
    for (const auto& call : selected) {
        EXPECT_EQ(call.rfind("HeaderFooter.Shapes.Item(", 0), 0u) << call;
    }
}

TEST_F(RemovalTest, ThreeSectionsGiveTheResultOfOne) {
    Doc().Sections.resize(3);
    settings.ClearAllHeaderShapes = true;
    settings.ClearPictures = true;
    settings.ClearTextEffects = true;
    RunPass();
    // The background is cleared again for each section, but the shapes go once: 3 in the header, 3
    // in the body (two pictures and the WordArt) and 2 inline.
    EXPECT_EQ(recorder.CountOf("Background.Fill.Visible = false"), 3);
    EXPECT_EQ(recorder.CountOf("Selection.Delete"), 3);
    EXPECT_EQ(recorder.CountOf("Shape.Delete"), 3);
    EXPECT_EQ(recorder.CountOf("InlineShape.Delete"), 2);
}

TEST_F(RemovalTest, ANakedDocumentPassesWithoutDeleting) {
    // Drops the shapes SetUp put in, while the operation chosen there stays.
    Doc() = {};
    settings.ClearPictures = true;
    RunPass();
    EXPECT_EQ(recorder.CountOf("Selection.Delete") + recorder.CountOf("Shape.Delete") +
                  recorder.CountOf("InlineShape.Delete"),
              0);
}

TEST_F(RemovalTest, AShapeThatCannotBeDeletedEndsTheRemoval) {
    settings.ClearAllHeaderShapes = true;
    // The second deletion fails: going down, "line" is gone, "logo" stops the pass and "watermark"
    // is never reached. What went before the error is not put back.
    recorder.FailAt("Selection.Delete", "无法删除该对象", 2);
    try {
        RunPass();
        ADD_FAILURE();
    } catch (const word::AutomationError& e) {
        EXPECT_STREQ(e.what(), "无法删除该对象");
    }
    EXPECT_EQ(Labels(Doc().HeaderShapes), (std::vector<std::string>{"watermark", "logo"}));
}

}  // namespace
}  // namespace inkveil::testing
