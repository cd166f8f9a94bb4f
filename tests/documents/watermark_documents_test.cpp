// Text and picture watermarks put into real documents by the engine: which headers gain
// a shape, what the shape is, and that everything else stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "saved_document.h"

namespace inkveil::doctest {
namespace {

struct HeaderGain {
    StoryRef header;
    int added;
};

struct WatermarkCase {
    std::string fixture;
    std::vector<HeaderGain> gains;
};

std::string CaseName(const ::testing::TestParamInfo<WatermarkCase>& info) {
    return info.param.fixture;
}

// A drawing a header gained, with the part that holds it.
struct Gained {
    std::string part;
    Drawing drawing;
};

bool IsTextWatermark(const Drawing& d) {
    return d.floating && d.wordArt;
}
bool IsPictureWatermark(const Drawing& d) {
    return d.floating && d.picture;
}

class WatermarkDocumentTest : public SavedDocumentTest,
                              public ::testing::WithParamInterface<WatermarkCase> {
  protected:
    // Checks each header's gain and returns the drawings it gained; a header that gains
    // nothing must come back byte for byte.
    std::vector<Gained> ExpectGains(const std::function<bool(const Drawing&)>& kind) {
        std::vector<Gained> added;
        for (const auto& [ref, count] : GetParam().gains) {
            SCOPED_TRACE("section " + std::to_string(ref.section + 1) + ", " + ref.type);
            const std::string before = HeaderPart(Before(), ref);
            const std::string after = HeaderPart(After(), ref);
            const auto old = DrawingsOf(Before(), before, kind);
            const auto now = DrawingsOf(After(), after, kind);
            EXPECT_EQ(now.size(), old.size() + static_cast<std::size_t>(count)) << after;
            if (count == 0 && !before.empty()) {
                EXPECT_EQ(before, after);
                ExpectUnchanged(before);
            }
            for (std::size_t i = old.size(); i < now.size(); ++i) {
                added.push_back({after, now[i]});
            }
        }
        return added;
    }

    void ExpectFootersUnchanged() const {
        for (const auto& section : Before().Sections()) {
            for (const auto& [type, part] : section.footers) {
                ExpectUnchanged(part);
            }
        }
    }
};

using TextWatermarkDocuments = WatermarkDocumentTest;
using PictureWatermarkDocuments = WatermarkDocumentTest;

// Every header that shows on a page gains one WordArt, however many sections show it: a
// section linked to the previous one shows the same header. A header made for a document
// without one is shared by its sections.
const std::vector<WatermarkCase> kTextCases = {
    {"sections", {{{0, "default"}, 1}, {{1, "default"}, 1}, {{2, "default"}, 1}}},
    {"first_page", {{{0, "first"}, 1}, {{0, "default"}, 1}}},
    {"even_odd", {{{0, "first"}, 1}, {{0, "even"}, 1}, {{0, "default"}, 1}}},
    {"no_header", {{{0, "default"}, 1}, {{1, "default"}, 1}}},
    {"header_art", {{{0, "default"}, 1}}},
    {"all_headers",
     {{{0, "first"}, 1},
      {{0, "even"}, 1},
      {{0, "default"}, 1},
      {{1, "first"}, 1},
      {{1, "even"}, 1},
      {{1, "default"}, 1},
      {{2, "default"}, 1}}},
};

TEST_P(TextWatermarkDocuments, WordArtGoesIntoEveryHeaderThatShowsOnce) {
    ASSERT_NO_FATAL_FAILURE(Run(GetParam().fixture, {TextWatermarkJob(Layout::Diagonal)}));
    for (const auto& [part, drawing] : ExpectGains(IsTextWatermark)) {
        const auto paths = Elements(drawing.node, kVmlNs, "textpath");
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(std::string(paths[0].attribute("string").value()), "公司绝密");
        const std::string style =
            Elements(drawing.node, kVmlNs, "shape").at(0).attribute("style").value();
        EXPECT_NE(style.find("rotation:315"), std::string::npos) << style;
        EXPECT_EQ(drawing.name.rfind("PowerPlusWaterMarkObject", 0), 0u) << drawing.name;
    }
    ExpectHeaderAndFooterTextKept();
    ExpectFootersUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TextWatermarkDocuments, ::testing::ValuesIn(kTextCases),
                         CaseName);

// The same headers get a picture: the primary one always, the first page one with a
// distinct first page, the even one with distinct even and odd pages, each once.
const std::vector<WatermarkCase> kPictureCases = {
    {"sections", {{{0, "default"}, 1}, {{1, "default"}, 1}, {{2, "default"}, 1}}},
    {"first_page", {{{0, "first"}, 1}, {{0, "default"}, 1}}},
    {"even_odd", {{{0, "first"}, 1}, {{0, "even"}, 1}, {{0, "default"}, 1}}},
    {"no_header", {{{0, "default"}, 1}, {{1, "default"}, 1}}},
    {"all_headers",
     {{{0, "first"}, 1},
      {{0, "even"}, 1},
      {{0, "default"}, 1},
      {{1, "first"}, 1},
      {{1, "even"}, 1},
      {{1, "default"}, 1},
      {{2, "default"}, 1}}},
};

TEST_P(PictureWatermarkDocuments, WashedOutPictureGoesBehindTheTextOfEveryHeader) {
    const auto picture = FixturesDir() / "images" / "watermark.png";
    ASSERT_NO_FATAL_FAILURE(Run(GetParam().fixture, {PictureWatermarkJob(picture)}));
    const std::string image = ReadFile(picture);
    for (const auto& [part, drawing] : ExpectGains(IsPictureWatermark)) {
        EXPECT_TRUE(drawing.behindText);
        // Word's picture watermark: a VML picture of its name, washed out as Word does it.
        EXPECT_EQ(drawing.name.rfind("WordPictureWatermark", 0), 0u) << drawing.name;
        const auto images = Elements(drawing.node, kVmlNs, "imagedata");
        ASSERT_EQ(images.size(), 1u);
        // The embedded copy is the file itself.
        const auto targets = After().Targets(part);
        const auto media = targets.find(AttributeIn(images[0], kOfficeRelNs, "id"));
        ASSERT_NE(media, targets.end()) << part;
        EXPECT_TRUE(After().Bytes(media->second) == image) << media->second;
        EXPECT_STREQ(images[0].attribute("gain").value(), "19661f");
        EXPECT_STREQ(images[0].attribute("blacklevel").value(), "22938f");
    }
    ExpectHeaderAndFooterTextKept();
    ExpectFootersUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PictureWatermarkDocuments, ::testing::ValuesIn(kPictureCases),
                         CaseName);

// Every header and footer part of a saved document that a section shows, once each.
std::vector<std::string> ShownHeaders(const DocxPackage& package) {
    std::vector<std::string> parts;
    for (const auto& section : package.Sections()) {
        for (const auto& [type, part] : section.headers) {
            if (std::find(parts.begin(), parts.end(), part) == parts.end())
                parts.push_back(part);
        }
    }
    return parts;
}

struct RepeatCase {
    const char* label;
    bool replace;
    std::size_t perHeader;
};

class RepeatedWatermarks : public SavedDocumentTest,
                           public ::testing::WithParamInterface<RepeatCase> {};

// Running the same job twice stacks a second watermark in each header, unless it replaces.
TEST_P(RepeatedWatermarks, ASecondRunStacksUnlessItReplaces) {
    JobSettings text = TextWatermarkJob(Layout::Diagonal);
    JobSettings picture = PictureWatermarkJob(FixturesDir() / "images" / "watermark.png");
    text.ReplaceWatermarks = picture.ReplaceWatermarks = GetParam().replace;
    ASSERT_NO_FATAL_FAILURE(Run("all_headers", {text, text, picture, picture}));
    const auto headers = ShownHeaders(After());
    ASSERT_EQ(headers.size(), 4u);
    for (const auto& part : headers) {
        const auto wordArt = DrawingsOf(After(), part, IsTextWatermark);
        const auto pictures = DrawingsOf(After(), part, IsPictureWatermark);
        // A picture replaces the WordArt too: both are watermarks.
        EXPECT_EQ(wordArt.size(), GetParam().replace ? 0u : 2u) << part;
        EXPECT_EQ(pictures.size(), GetParam().perHeader) << part;
        const auto& xml = After().Xml(part);
        std::size_t blocks = 0;
        for (const auto& sdt : Elements(xml, kWordNs, "docPartGallery")) {
            blocks += AttributeIn(sdt, kWordNs, "val") == "Watermarks";
        }
        EXPECT_EQ(blocks, 1u) << part;  // one content control holds them all
    }
    ExpectHeaderAndFooterTextKept();
}

INSTANTIATE_TEST_SUITE_P(Runs, RepeatedWatermarks,
                         ::testing::Values(RepeatCase{"Stacking", false, 2},
                                           RepeatCase{"Replacing", true, 1}),
                         [](const auto& tested) { return std::string(tested.param.label); });

class WordsOwnWatermarks : public SavedDocumentTest {};

// A watermark that Word made is replaced like the engine's own: one watermark is left, Word's
// kind of markup, in Word's content control.
TEST_F(WordsOwnWatermarks, AreReplaced) {
    JobSettings text = TextWatermarkJob(Layout::Diagonal);
    text.ReplaceWatermarks = true;
    ASSERT_NO_FATAL_FAILURE(Run("word/sdk-text-chinese", {text}));
    const std::string header = HeaderPart(After(), {0, "default"});
    const auto drawings = DrawingsOf(After(), header, IsTextWatermark);
    ASSERT_EQ(drawings.size(), 1u);
    EXPECT_EQ(drawings[0].name.rfind("PowerPlusWaterMarkObject", 0), 0u) << drawings[0].name;
    EXPECT_NE(drawings[0].name, "PowerPlusWaterMarkObject79365401");  // not Word's any more
    EXPECT_EQ(Elements(After().Xml(header), kWordNs, "sdt").size(), 1u);
}

}  // namespace
}  // namespace inkveil::doctest
