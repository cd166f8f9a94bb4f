/*
 * Runs the delete-by-size operation over fake documents and checks which pictures go and how the
 * pass reaches them. SetUp asks for 5 by 3 cm; the tests fill the shape lists with sizes in
 * points, run the pass, and then read what is left or the recorded calls. The order of calls
 * matters because deleting an item renumbers those after it.
 */
#include "pass_fixture.h"

namespace inkveil::testing {
namespace {

using word::msoPicture;
using word::msoTextEffect;
using word::wdInlineShapePicture;

// Sizes are in points, 72 to the inch: 85.05 / 72 * 2.54 gives the 3.0004.
constexpr float kHeight3cm = 85.05f;  // 3.0004 cm

class DeleteBySizeTest : public PassTest {
  protected:
    void SetUp() override {
        settings.Operation = Operation::DeletePicturesBySize;
        settings.DeleteWidthCm = 5;
        settings.DeleteHeightCm = 3;
    }
};

TEST_F(DeleteBySizeTest, MatchesWithinTheToleranceWidthWithWidthOnly) {
    // The limit is pinned from both sides: a difference of 0.0059 cm still matches, while 0.0064
    // cm (5 - 4.9936) does not.
    const std::tuple<float, float, bool> cases[] = {
        {141.75f, kHeight3cm, true},   // 5.0006 cm
        {141.9f, kHeight3cm, true},    // 5.0059 cm
        {142.0f, kHeight3cm, false},   // 5.0094 cm
        {141.55f, kHeight3cm, false},  // 4.9936 cm
        {kHeight3cm, 141.75f, false},  // 3 wide and 5 high: swapped
        {141.75f, 85.25f, false},      // 3.0074 cm high
    };
    for (const auto& [width, height, deleted] : cases) {
        // Both lists are filled anew for each row, since a matching row empties them.
        Doc().BodyShapes = {ShapeOf(msoPicture, width, height, "floating")};
        Doc().InlineShapes = {ShapeOf(wdInlineShapePicture, width, height, "inline")};
        RunPass();
        EXPECT_EQ(Doc().BodyShapes.empty(), deleted) << width << " x " << height;
        EXPECT_EQ(Doc().InlineShapes.empty(), deleted) << width << " x " << height;
    }
}

TEST_F(DeleteBySizeTest, OnlyBodyPicturesAreCandidates) {
    // Each shape here has a matching size, so only its place or its type can spare it.
    Doc().HeaderShapes = {ShapeOf(msoPicture, 141.75f, kHeight3cm, "header picture")};
    Doc().BodyShapes = {ShapeOf(msoTextEffect, 141.75f, kHeight3cm, "wordart"),
                        ShapeOf(17, 141.75f, kHeight3cm, "textbox"),
                        ShapeOf(11, 141.75f, kHeight3cm, "linked picture")};
    Doc().InlineShapes = {ShapeOf(12, 141.75f, kHeight3cm, "inline chart"),
                          ShapeOf(4, 141.75f, kHeight3cm, "inline linked picture")};
    RunPass();
    EXPECT_EQ(Doc().HeaderShapes.size(), 1u);
    EXPECT_EQ(Doc().BodyShapes.size(), 3u);
    EXPECT_EQ(Doc().InlineShapes.size(), 2u);
    // Sizes of shapes that are no candidates are not even read.
    EXPECT_EQ(recorder.CountOf("Shape.Width") + recorder.CountOf("InlineShape.Width"), 0);
}

TEST_F(DeleteBySizeTest, AdjacentMatchesAllGoFloatingBeforeInline) {
    Doc().BodyShapes = {ShapeOf(msoPicture, 141.75f, kHeight3cm, "f1"),
                        ShapeOf(msoPicture, 10, 10, "small")};
    Doc().InlineShapes = {ShapeOf(wdInlineShapePicture, 141.75f, kHeight3cm, "i1"),
                          ShapeOf(wdInlineShapePicture, 141.75f, kHeight3cm, "i2"),
                          ShapeOf(wdInlineShapePicture, 141.75f, kHeight3cm, "i3")};
    RunPass();
    EXPECT_EQ(Labels(Doc().BodyShapes), (std::vector<std::string>{"small"}));
    EXPECT_TRUE(Doc().InlineShapes.empty());
    // From the last down, every call on an item made on a fresh fetch by its index: a deletion
    // moves the items after it.
    using Strings = std::vector<std::string>;
    // Item 2, the small one, has its height read although its width already differs: a failing
    // width does not cut the reading short.
    for (const char* call : {"Shape.Type", "Shape.Width", "Shape.Height"}) {
        EXPECT_EQ(CallsJustBefore(call),
                  (Strings{"Document.Shapes.Item(2)", "Document.Shapes.Item(1)"}))
            << call;
    }
    EXPECT_EQ(CallsJustBefore("Shape.Delete"), Strings{"Document.Shapes.Item(1)"});
    // Going up instead, deleting i1 would move i2 to index 1 while the loop went on to index 2,
    // and i2 would survive.
    for (const char* call :
         {"InlineShape.Type", "InlineShape.Width", "InlineShape.Height", "InlineShape.Delete"}) {
        EXPECT_EQ(CallsJustBefore(call),
                  (Strings{"Document.InlineShapes.Item(3)", "Document.InlineShapes.Item(2)",
                           "Document.InlineShapes.Item(1)"}))
            << call;
    }
    // The floating pictures are done with before the inline ones are counted.
    EXPECT_TRUE(AllBefore("Shape.", "Document.InlineShapes."));
}

TEST_F(DeleteBySizeTest, FourSectionsGiveTheResultOfOne) {
    Doc().Sections.resize(4);
    Doc().BodyShapes = {ShapeOf(msoPicture, 141.75f, kHeight3cm, "match"),
                        ShapeOf(msoPicture, 10, 10, "keep")};
    RunPass();
    EXPECT_EQ(Labels(Doc().BodyShapes), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(recorder.CountOf("Shape.Delete"), 1);
    // The operation runs once per section over the whole document: the first run deletes the
    // match, the other three count the shapes again and find nothing to delete.
    EXPECT_EQ(recorder.CountOf("Document.Shapes.Count"), 4);
}

}  // namespace
}  // namespace inkveil::testing
