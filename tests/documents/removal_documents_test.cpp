// Removal of watermarks and deletion of pictures by size, on real documents: what goes,
// what stays, and that a watermark the engine added can be removed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "saved_document.h"

namespace inkveil::testing {
namespace {

bool Any(const Drawing&) {
    return true;
}
bool Floating(const Drawing& d) {
    return d.floating;
}

// The names of the body's drawings, in document order.
std::vector<std::string> BodyDrawingNames(const DocxPackage& package) {
    std::vector<std::string> names;
    for (const auto& drawing : Drawings(package.Xml(package.MainDocument()))) {
        names.push_back(drawing.name);
    }
    return names;
}

class RemovalDocuments : public SavedDocumentTest {};

TEST_F(RemovalDocuments, OnRequestHeaderArtAndPageColourGoAndTheHeaderTextStays) {
    JobSettings job = RemovalJob(false, false);
    job.ClearAllHeaderShapes = true;
    ASSERT_NO_FATAL_FAILURE(Run("header_art", {job}));
    const auto stories = StoryPartsAfter();
    ASSERT_EQ(stories.size(), 2u);
    for (const auto& part : stories) {
        EXPECT_FALSE(DrawingsOf(Before(), part, Floating).empty()) << part;
        EXPECT_TRUE(DrawingsOf(After(), part, Floating).empty()) << part;
    }
    ExpectHeaderAndFooterTextKept();
    const auto& document = After().Xml(After().MainDocument());
    EXPECT_TRUE(Elements(document, kWordNs, "background").empty());
    EXPECT_EQ(ParagraphTexts(Before().Xml(Before().MainDocument())), ParagraphTexts(document));
    EXPECT_TRUE(
        Elements(After().Xml("word/settings.xml"), kWordNs, "displayBackgroundShape").empty());
    for (const auto& name : After().PartNames()) {
        EXPECT_NE(name.rfind("word/media/", 0), 0u) << name << " is no longer used";
    }
}

// The logo, the line and the footer's rectangle are in front of the text: the user's own.
TEST_F(RemovalDocuments, ThePageColourGoesAndTheUsersHeaderArtStays) {
    ASSERT_NO_FATAL_FAILURE(Run("header_art", {RemovalJob(false, false)}));
    for (const auto& part : StoryPartsAfter()) {
        EXPECT_EQ(DrawingsOf(After(), part, Any).size(), DrawingsOf(Before(), part, Any).size())
            << part;
    }
    ExpectHeaderAndFooterTextKept();
    EXPECT_TRUE(Elements(After().Xml(After().MainDocument()), kWordNs, "background").empty());
}

// The letterhead's header holds a logo in line with the text, one in front of it and Word's own
// text watermark in its content control; its footer two text boxes and a page number.
struct LetterheadCase {
    const char* label;
    bool allHeaderShapes;
    std::vector<std::string> headerLeft, footerLeft;
};

class LetterheadDocuments : public SavedDocumentTest,
                            public ::testing::WithParamInterface<LetterheadCase> {};

std::vector<std::string> DrawingNames(const DocxPackage& package, const std::string& part) {
    std::vector<std::string> names;
    for (const auto& drawing : Drawings(package.Xml(part))) {
        names.push_back(drawing.name + (drawing.floating ? "" : " (in line)"));
    }
    return names;
}

TEST_P(LetterheadDocuments, RemovalTakesTheWatermarkAndKeepsTheLetterhead) {
    JobSettings job = RemovalJob(false, false);
    job.ClearAllHeaderShapes = GetParam().allHeaderShapes;
    ASSERT_NO_FATAL_FAILURE(Run("letterhead", {job}));
    const std::string header = HeaderPart(Before(), {0, "default"});
    const std::string footer = Before().Sections().at(0).footers.at("default");
    ASSERT_EQ(DrawingNames(Before(), header),
              (std::vector<std::string>{"Picture 1 (in line)", "Front logo",
                                        "PowerPlusWaterMarkObject79365401"}));
    EXPECT_EQ(DrawingNames(After(), header), GetParam().headerLeft);
    EXPECT_EQ(DrawingNames(After(), footer), GetParam().footerLeft);
    // The watermark's content control went with it; the page number stays.
    EXPECT_TRUE(Elements(After().Xml(header), kWordNs, "sdt").empty());
    std::string instructions;
    for (const auto& field : Elements(After().Xml(footer), kWordNs, "instrText")) {
        instructions += field.text().get();
    }
    EXPECT_EQ(instructions, " PAGE ");
    // Every text stays; the watermark's own empty paragraph went with its content control.
    for (const auto& part : {header, footer}) {
        auto texts = [&](const DocxPackage& package) {
            auto all = ParagraphTexts(package.Xml(part));
            std::erase(all, "");
            return all;
        };
        EXPECT_EQ(texts(After()), texts(Before())) << part;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Letterhead, LetterheadDocuments,
    ::testing::Values(LetterheadCase{"OnlyTheWatermark",
                                     false,
                                     {"Picture 1 (in line)", "Front logo"},
                                     {"RegistrationBox", "AddressBox"}},
                      // The shapes of the header and footer collection go; a picture in line
                      // with the text is no shape of it.
                      LetterheadCase{"EveryHeaderShape", true, {"Picture 1 (in line)"}, {}}),
    [](const auto& tested) { return std::string(tested.param.label); });

// The body of floating_pictures holds, in order: two floating 5 x 3 cm pictures, a
// floating picture with its sides swapped, a 5 x 3 cm rectangle, an inline 5 x 3 cm
// picture, a text box and a WordArt; its header holds a floating picture in front of the
// text, which only the deletion by size takes.
struct BodyCase {
    std::string label;
    JobSettings job;
    std::vector<std::string> bodyLeft;
    std::size_t headerLeft;
};

const std::vector<std::string> kAllBody = {
    "Match 1",      "Match 2",  "Swapped", "Rectangle of 5 x 3 cm",
    "Inline match", "Text box", "WordArt"};

const std::vector<BodyCase> kBodyCases = {
    {"RemovalWithoutFlags", RemovalJob(false, false), kAllBody, 1},
    {"RemovalOfPictures",
     RemovalJob(true, false),
     {"Rectangle of 5 x 3 cm", "Text box", "WordArt"},
     1},
    {"RemovalOfWordArt",
     RemovalJob(false, true),
     {"Match 1", "Match 2", "Swapped", "Rectangle of 5 x 3 cm", "Inline match", "Text box"},
     1},
    {"RemovalOfBoth", RemovalJob(true, true), {"Rectangle of 5 x 3 cm", "Text box"}, 1},
    {"DeletionOf5x3",
     DeleteBySizeJob(5, 3),
     {"Swapped", "Rectangle of 5 x 3 cm", "Text box", "WordArt"},
     1},
    {"DeletionOf3x5",
     DeleteBySizeJob(3, 5),
     {"Match 1", "Match 2", "Rectangle of 5 x 3 cm", "Inline match", "Text box", "WordArt"},
     1},
};

class BodyShapeDocuments : public SavedDocumentTest,
                           public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BodyShapeDocuments, OnlyTheShapesTheJobNamesGo) {
    ASSERT_NO_FATAL_FAILURE(Run("floating_pictures", {GetParam().job}));
    ASSERT_EQ(BodyDrawingNames(Before()), kAllBody);
    EXPECT_EQ(BodyDrawingNames(After()), GetParam().bodyLeft);
    const std::string header = HeaderPart(After(), {0, "default"});
    EXPECT_EQ(DrawingsOf(After(), header, Any).size(), GetParam().headerLeft);
    ExpectHeaderAndFooterTextKept();
}

INSTANTIATE_TEST_SUITE_P(FloatingPictures, BodyShapeDocuments, ::testing::ValuesIn(kBodyCases),
                         [](const auto& tested) { return tested.param.label; });

// Sizes of the inline pictures of inline_pictures, in centimetres, in document order.
std::vector<std::pair<double, double>> InlineSizesCm(const DocxPackage& package,
                                                     const std::string& part) {
    std::vector<std::pair<double, double>> sizes;
    for (const auto& drawing : Drawings(package.Xml(part))) {
        if (!drawing.floating && drawing.picture) {
            // Rounded to 0.001 cm so that the expectations read as the fixture was written.
            sizes.emplace_back(std::round(drawing.widthPt * 0.03527778 * 1000) / 1000,
                               std::round(drawing.heightPt * 0.03527778 * 1000) / 1000);
        }
    }
    return sizes;
}

class InlinePictureDocuments : public SavedDocumentTest {};

TEST_F(InlinePictureDocuments, DeletionBySizeKeepsEveryPictureOutsideTheTolerance) {
    ASSERT_NO_FATAL_FAILURE(Run("inline_pictures", {DeleteBySizeJob(5, 3)}));
    const std::string body = After().MainDocument();
    ASSERT_EQ(InlineSizesCm(Before(), body).size(), 8u);
    const std::vector<std::pair<double, double>> left = {
        {3.0, 5.0}, {5.009, 3.0}, {4.994, 3.0}, {4.0, 4.0}};
    EXPECT_EQ(InlineSizesCm(After(), body), left);
    ExpectUnchanged(HeaderPart(Before(), {0, "default"}));
}

TEST_F(InlinePictureDocuments, RemovalOfPicturesEmptiesTheBodyButNotTheHeader) {
    ASSERT_NO_FATAL_FAILURE(Run("inline_pictures", {RemovalJob(true, false)}));
    EXPECT_TRUE(InlineSizesCm(After(), After().MainDocument()).empty());
    // An inline picture of a header is no shape of the header's collection.
    ExpectUnchanged(HeaderPart(Before(), {0, "default"}));
}

std::vector<std::string> PartsButRelationships(const DocxPackage& package) {
    std::vector<std::string> names = package.PartNames();
    std::erase_if(names, [](const std::string& name) { return name.ends_with(".rels"); });
    return names;
}

// A watermark the engine added goes again with a removal, and leaves nothing behind.
class RoundTripDocuments : public SavedDocumentTest,
                           public ::testing::WithParamInterface<Operation> {};

TEST_P(RoundTripDocuments, RemovalTakesAwayWhatAWatermarkAdded) {
    JobSettings watermark = GetParam() == Operation::AddTextWatermark
                                ? TextWatermarkJob(Layout::Horizontal)
                                : PictureWatermarkJob(FixturesDir() / "images" / "watermark.jpg");
    ASSERT_NO_FATAL_FAILURE(Run("sections", {watermark, RemovalJob(false, false)}));
    for (const auto& part : StoryPartsAfter()) {
        EXPECT_TRUE(DrawingsOf(After(), part, Any).empty()) << part;
    }
    ExpectHeaderAndFooterTextKept();
    // No media part or other part is left over; a header may keep an empty relationship part.
    EXPECT_EQ(PartsButRelationships(After()), PartsButRelationships(Before()));
}

INSTANTIATE_TEST_SUITE_P(Watermarks, RoundTripDocuments,
                         ::testing::Values(Operation::AddTextWatermark,
                                           Operation::AddPictureWatermark),
                         [](const auto& tested) {
                             return tested.param == Operation::AddTextWatermark ? "Text"
                                                                                : "Picture";
                         });

}  // namespace
}  // namespace inkveil::testing
