// Text and picture watermarks put into real documents by the engine: which headers gain
// a shape, what the shape is, and that everything else stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "saved_document.h"

namespace inkveil::testing {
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
bool Floating(const Drawing& d) {
    return d.floating;
}

// The VML shape of a drawing's w:pict.
pugi::xml_node VmlShapeOf(pugi::xml_node holder) {
    for (const char* name : {"shape", "rect", "image"}) {
        const auto found = Elements(holder, kVmlNs, name);
        if (!found.empty())
            return found[0];
    }
    return {};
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
    {"long_no_header", {{{0, "default"}, 1}, {{1, "default"}, 1}}},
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

// The names of an element's attributes, and of the properties of its style.
std::set<std::string> AttributeNames(pugi::xml_node element) {
    std::set<std::string> names;
    for (const auto& attribute : element.attributes()) {
        names.insert(attribute.name());
    }
    return names;
}

std::set<std::string> StyleNames(pugi::xml_node element) {
    std::set<std::string> names;
    std::stringstream style(element.attribute("style").value());
    for (std::string property; std::getline(style, property, ';');) {
        names.insert(property.substr(0, property.find(':')));
    }
    return names;
}

// The watermark shape of a header and the elements around it, as Word nests them.
struct WatermarkMarkup {
    pugi::xml_node shape, block, gallery;
};

WatermarkMarkup MarkupOf(const DocxPackage& package, const std::string& header) {
    WatermarkMarkup markup;
    for (const auto& drawing : Drawings(package.Xml(header))) {
        if (drawing.floating && (drawing.wordArt || drawing.picture)) {
            markup.shape = VmlShapeOf(drawing.node);
        }
    }
    for (pugi::xml_node at = markup.shape; at; at = at.parent()) {
        if (LocalName(at) == "sdt") {
            markup.block = at;
        }
    }
    const auto galleries = Elements(markup.block, kWordNs, "docPartGallery");
    markup.gallery = galleries.empty() ? pugi::xml_node() : galleries[0];
    return markup;
}

struct WordReferenceCase {
    const char* fixture;
    JobSettings job;
};

class WordsOwnWatermarks : public SavedDocumentTest,
                           public ::testing::WithParamInterface<WordReferenceCase> {};

// A watermark that Word made is replaced like the engine's own, and the engine's is marked up
// as Word's: the same elements around it, the same attributes, the same style properties.
TEST_P(WordsOwnWatermarks, AreReplacedByOnesMarkedUpAsWordsOwn) {
    JobSettings job = GetParam().job;
    job.ReplaceWatermarks = true;
    ASSERT_NO_FATAL_FAILURE(Run(GetParam().fixture, {job}));
    const std::string header = HeaderPart(After(), {0, "default"});
    const WatermarkMarkup word = MarkupOf(Before(), header);
    const WatermarkMarkup ours = MarkupOf(After(), header);
    ASSERT_TRUE(word.shape && ours.shape);
    EXPECT_EQ(DrawingsOf(After(), header, Floating).size(), 1u);  // Word's went
    const std::string wordName = word.shape.attribute("id").value();
    const std::string ourName = ours.shape.attribute("id").value();
    EXPECT_NE(ourName, wordName);
    EXPECT_EQ(ourName.substr(0, ourName.find_first_of("0123456789")),
              wordName.substr(0, wordName.find_first_of("0123456789")));
    ASSERT_TRUE(ours.block && ours.gallery);
    EXPECT_STREQ(ours.gallery.attribute("w:val").value(), "Watermarks");
    EXPECT_EQ(Elements(ours.block, kWordNs, "docPartUnique").size(), 1u);

    EXPECT_EQ(AttributeNames(ours.shape), AttributeNames(word.shape));
    EXPECT_EQ(StyleNames(ours.shape), StyleNames(word.shape));
    for (const char* child : {"textpath", "imagedata", "fill"}) {
        const auto mine = Elements(ours.shape, kVmlNs, child);
        const auto words = Elements(word.shape, kVmlNs, child);
        ASSERT_EQ(mine.size(), words.size()) << child;
        if (!mine.empty()) {
            EXPECT_EQ(AttributeNames(mine[0]), AttributeNames(words[0])) << child;
        }
    }
}

JobSettings WordsTextJob() {
    JobSettings job = TextWatermarkJob(Layout::Diagonal);
    job.TextColor = 0x0000FF;  // red, as Word's
    return job;
}

INSTANTIATE_TEST_SUITE_P(
    Word, WordsOwnWatermarks,
    ::testing::Values(WordReferenceCase{"word/sdk-text-chinese", WordsTextJob()},
                      WordReferenceCase{
                          "word/sdk-pic-auto-washout",
                          PictureWatermarkJob(FixturesDir() / "images" / "watermark.png")}),
    [](const auto& tested) {
        return std::string(tested.param.job.Operation == Operation::AddTextWatermark ? "Text"
                                                                                     : "Picture");
    });

}  // namespace
}  // namespace inkveil::testing
