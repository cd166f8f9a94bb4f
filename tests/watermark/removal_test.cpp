#include "pass_fixture.h"

namespace inkveil::testing {
namespace {

using word::msoPicture;
using word::msoTextEffect;
using word::wdInlineShapePicture;

constexpr int kTextBox = 17;
constexpr int kChart = 3;
constexpr int kInlineChart = 12;

class RemovalTest : public PassTest {
  protected:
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

TEST_F(RemovalTest, OnRequestClearsTheBackgroundAndEveryHeaderShapeDownwards) {
    settings.ClearAllHeaderShapes = true;
    RunPass();
    EXPECT_TRUE(Doc().HeaderShapes.empty());
    EXPECT_TRUE(InOrder({"Background.Fill.Visible = false", "HeaderFooter.Shapes.Count",
                         "HeaderFooter.Shapes.Item(3)", "Shape.Select", "Selection.Delete",
                         "HeaderFooter.Shapes.Item(2)", "Shape.Select", "Selection.Delete",
                         "HeaderFooter.Shapes.Item(1)", "Shape.Select", "Selection.Delete"}));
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
    const FlagCase cases[] = {
        {true, false, {"wordart", "textbox", "chart"}, {"inlinechart"}},
        {false,
         true,
         {"picture1", "picture2", "textbox", "chart"},
         {"inline1", "inline2", "inlinechart"}},
        {true, true, {"textbox", "chart"}, {"inlinechart"}},
    };
    for (const auto& c : cases) {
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

TEST_F(RemovalTest, BodyItemsAreFetchedAfreshFromTheLastDown) {
    settings.ClearPictures = true;
    RunPass();
    // Items 2 and 1 are adjacent pictures: both go, the second deletion fetches item 1 afresh.
    EXPECT_TRUE(
        InOrder({"Document.Shapes.Count", "Document.Shapes.Item(5)", "Shape.Type",
                 "Document.Shapes.Item(4)", "Document.Shapes.Item(3)", "Document.Shapes.Item(2)",
                 "Shape.Type", "Document.Shapes.Item(2)", "Shape.Delete", "Document.Shapes.Item(1)",
                 "Shape.Type", "Document.Shapes.Item(1)", "Shape.Delete"}));
}

TEST_F(RemovalTest, OnlyTheWatermarksOfTheHeadersAndFootersGo) {
    auto behind = [](int type, const std::string& label) {
        auto shape = ShapeOf(type, 100, 100, label);
        shape->WrapType = word::wdWrapBehind;
        return shape;
    };
    auto named = [](const std::string& name, const std::string& label) {
        auto shape = ShapeOf(msoPicture, 100, 100, label);
        shape->Name = name;
        return shape;
    };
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
}

TEST_F(RemovalTest, ThreeSectionsGiveTheResultOfOne) {
    Doc().Sections.resize(3);
    settings.ClearAllHeaderShapes = true;
    settings.ClearPictures = true;
    settings.ClearTextEffects = true;
    RunPass();
    EXPECT_EQ(recorder.CountOf("Background.Fill.Visible = false"), 3);
    EXPECT_EQ(recorder.CountOf("Selection.Delete"), 3);
    EXPECT_EQ(recorder.CountOf("Shape.Delete"), 3);
    EXPECT_EQ(recorder.CountOf("InlineShape.Delete"), 2);
}

TEST_F(RemovalTest, ANakedDocumentPassesWithoutDeleting) {
    Doc() = {};
    settings.ClearPictures = true;
    RunPass();
    EXPECT_EQ(recorder.CountOf("Selection.Delete") + recorder.CountOf("Shape.Delete") +
                  recorder.CountOf("InlineShape.Delete"),
              0);
}

TEST_F(RemovalTest, AShapeThatCannotBeDeletedEndsTheRemoval) {
    settings.ClearAllHeaderShapes = true;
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
