// A main part whose only changes are in sections' properties (a header reference added or
// mended) and namespace declarations on its root is written as its original bytes with those
// places patched; any other change writes it whole from its tree.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/docx_fixture.h"
#include "engine/xml/xml_patch.h"
#include "watermark/word.h"

namespace inkveil::testing {

using inkveil::engine::ApplyPatches;
using inkveil::engine::ElementEnd;
using inkveil::engine::LocatedPatch;
using inkveil::engine::LocatePatches;
using inkveil::engine::StartTagClose;
using inkveil::engine::XmlPatch;

namespace {

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

TEST(MainPartPatchTest, AnElementEndsWhereItsOwnEndTagCloses) {
    struct Case {
        const char* Text;
        const char* Name;
        std::size_t Start;
        std::optional<std::size_t> End;  // nothing: not that element, or not closed
    };
    const std::string nested =
        "<w:sectPr w:a='x>y' w:b=\"</w:sectPr>\"><w:cols w:num=\"2\"/><!-- </w:sectPr> -->"
        "<![CDATA[</w:sectPr>]]><?pi </w:sectPr>?><w:sectPrChange><w:sectPr><w:pgSz/>"
        "</w:sectPr></w:sectPrChange >\r\n</w:sectPr >tail";
    const Case cases[] = {
        {"<w:sectPr/>tail", "w:sectPr", 0, 11},
        {"x<w:sectPr\r\n w:rsidR='1' />", "w:sectPr", 1, 27},
        {nested.c_str(), "w:sectPr", 0, nested.size() - 4},
        {"<w:sectPrChange/>", "w:sectPr", 0, std::nullopt},
        {"<w:sectPr><w:pgSz/>", "w:sectPr", 0, std::nullopt},
        {"<w:sectPr><w:pgSz></w:sectPr>", "w:sectPr", 0, std::nullopt},
        {"<w:sectPr a=\"1></w:sectPr>", "w:sectPr", 0, std::nullopt},
        {" <w:sectPr/>", "w:sectPr", 0, std::nullopt},
        // Start tags longer than the sixteen bytes looked at at once, with what ends or breaks
        // them past the first sixteen.
        {"<w:sectPr w:rsidR=\"00AB12CD\" w:rsidSect=\"00FF>00\" w:other='a\">b'\t/>tail",
         "w:sectPr", 0, 67},
        {"<w:sectPr w:rsidR=\"00AB12CD\"                        w:x <w:pgSz/>", "w:sectPr", 0,
         std::nullopt},
        {"<w:sectPr w:rsidR=\"00AB12CD\" w:rsidSect=\"00FF>00 <w:pgSz/>", "w:sectPr", 0,
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElementEnd(c.Text, c.Start, c.Name), c.End) << c.Text;
    EXPECT_EQ(StartTagClose("<w:document xmlns:w='>'>", 0, "w:document"), 23u);
    EXPECT_EQ(StartTagClose("<w:document/>", 0, "w:document"), 11u);
}

// Patches that grow, shrink or both, at the start, the end and next to each other, give what
// building the text anew gives.
TEST(MainPartPatchTest, PatchesGiveTheTextBuiltAnew) {
    const std::string original = "<r><a/>..<b/><c/>..<d/></r>";
    const auto at = [&](const char* name) { return original.find(std::string("<") + name); };
    using Kind = XmlPatch::Kind;
    const std::vector<std::vector<XmlPatch>> sets = {
        {{Kind::ReplaceElement, at("a"), "a", "<a>longer</a>"}},
        {{Kind::ReplaceElement, at("d"), "d", ""}, {Kind::ReplaceElement, at("a"), "a", "<a/>"}},
        {{Kind::ReplaceElement, at("b"), "b", "<b>1234567890</b>"},
         {Kind::ReplaceElement, at("c"), "c", ""},
         {Kind::AddAttributes, 0, "r", " x=\"1\""}},
        {{Kind::ReplaceElement, at("b"), "b", ""},
         {Kind::ReplaceElement, at("d"), "d", "<d>1234567890</d>"}},
        {{Kind::AddAttributes, 0, "r", " x=\"1\""},
         {Kind::ReplaceElement, at("a"), "a", ""},
         {Kind::ReplaceElement, at("c"), "c", "<c>12345</c>"}},
    };
    for (const auto& patches : sets) {
        auto located = LocatePatches(original, 0, patches);
        ASSERT_TRUE(located.has_value());
        std::string expected;
        std::size_t from = 0;
        for (const LocatedPatch& p : *located) {
            expected += original.substr(from, p.Begin - from) + p.Patch->Bytes;
            from = p.End;
        }
        expected += original.substr(from);
        std::string text = original;
        ApplyPatches(text, *located);
        EXPECT_EQ(text, expected);
    }
    // A patch that is not where its element is, or one inside another, locates nothing.
    EXPECT_FALSE(LocatePatches(original, 0, {{Kind::ReplaceElement, at("a") + 1, "a", ""}}));
    EXPECT_FALSE(LocatePatches(
        original, 0,
        {{Kind::ReplaceElement, 0, "r", ""}, {Kind::ReplaceElement, at("a"), "a", ""}}));
}

// The body of the test document: a first section without any header, whose properties are
// spelled as a word processor would not (single quotes, line breaks, a character reference),
// a second with its own header, a third that shows the second's. The relationships namespace
// is declared on the second section's properties only, not on the root.
std::string MainPart(bool bodyProperties) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n") +
           "<w:document xmlns:w='" + kW +
           "'\r\n    xmlns:x=\"urn:example\">\r\n<w:body>\r\n"
           "  <w:p><w:pPr><w:sectPr w:rsidR='00A1'>\r\n    <w:pgSz w:w='11906' w:h='16838'/>"
           "\r\n  </w:sectPr></w:pPr><w:r><w:t xml:space='preserve'>&#x41;&gt; \t tab</w:t>"
           "</w:r></w:p>\r\n"
           "  <w:p><w:pPr><w:sectPr xmlns:r='" +
           kR +
           "'><w:headerReference w:type='default' r:id='rIdH1'/></w:sectPr></w:pPr></w:p>\r\n"
           "  <w:p x:mark='&quot;'><!-- <w:sectPr/> --><w:r><w:t>三</w:t></w:r></w:p>\r\n" +
           (bodyProperties ? "  <w:sectPr/>\r\n" : "") + "</w:body>\r\n</w:document>\r\n";
}

std::string WriteDocument(const ScratchFolder& folder, const std::string& main) {
    const std::string path = folder.Path("a.docx");
    DocxBuilder()
        .Header("header1.xml", "rIdH1", "<w:p><w:r><w:t>页眉</w:t></w:r></w:p>")
        .Write(path);
    auto parts = ReadZip(path);
    parts["word/document.xml"] = main;
    WriteZip(path, {parts.begin(), parts.end()});
    return path;
}

// A text watermark on every section, as a batch run puts it.
void AddWordArt(const std::string& path) {
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    for (int s = 1; s <= document->Sections()->Count(); ++s) {
        auto headers = document->Sections()->Item(s)->Headers();
        if (s == 3)
            continue;  // shows the second section's header
        headers->Item(1)->Shapes()->AddTextEffect(word::msoTextEffect1, "x", "Arial", 1, false,
                                                  false, 0, 0);
    }
    document->Close(true);
}

// The document reads back with its sections, and that many headers hold one watermark each.
void ExpectReadsBackWithWatermarks(const std::string& path, int sections, int headers) {
    int found = 0;
    for (const auto& [name, bytes] : ReadZip(path)) {
        if (!name.starts_with("word/header"))
            continue;
        const auto first = bytes.find("string=\"x\"");
        EXPECT_EQ(first, bytes.rfind("string=\"x\"")) << bytes;
        found += first != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(found, headers);
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    EXPECT_EQ(document->Sections()->Count(), sections);
    // Every shape of every header, as Word counts them.
    EXPECT_EQ(document->Sections()->Item(1)->Headers()->Item(1)->Shapes()->Count(), headers);
    document->Close(false);
}

TEST(MainPartPatchTest, OnlyTheFirstSectionsPropertiesAndTheRootChange) {
    ScratchFolder folder;
    const std::string original = MainPart(true);
    const std::string path = WriteDocument(folder, original);
    AddWordArt(path);

    const auto saved = ReadZip(path);
    const std::string& main = saved.at("word/document.xml");
    // The root gains the declaration at the end of its start tag.
    const std::size_t rootClose = original.find("\">") + 1;
    const std::string declaration = std::string(" xmlns:r=\"") + kR + "\"";
    ASSERT_EQ(main.substr(0, rootClose), original.substr(0, rootClose));
    ASSERT_EQ(main.substr(rootClose, declaration.size()), declaration);
    // Then the original bytes up to the first section's properties...
    const std::size_t sectStart = original.find("<w:sectPr");
    const std::size_t sectEnd = original.find("</w:sectPr>") + 11;
    const std::size_t shift = declaration.size();
    ASSERT_EQ(main.substr(rootClose + shift, sectStart - rootClose),
              original.substr(rootClose, sectStart - rootClose));
    // ... which are those of the tree with the new reference first...
    const std::string tail = original.substr(sectEnd);
    ASSERT_GT(main.size(), tail.size() + sectStart + shift);
    ASSERT_EQ(main.substr(main.size() - tail.size()), tail) << main;
    const std::string properties =
        main.substr(sectStart + shift, main.size() - tail.size() - sectStart - shift);
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(properties.c_str())) << properties;
    const pugi::xml_node sectPr = parsed.child("w:sectPr");
    EXPECT_STREQ(sectPr.attribute("w:rsidR").value(), "00A1");
    EXPECT_STREQ(sectPr.first_child().name(), "w:headerReference") << properties;
    EXPECT_STREQ(sectPr.first_child().attribute("w:type").value(), "default");
    EXPECT_TRUE(sectPr.child("w:pgSz")) << properties;
    // ... and everything after them as it was: the other sections, comments, references.

    ExpectReadsBackWithWatermarks(path, 3, 2);
}

// A large main part keeps its stored deflate stream but for the blocks around the change:
// the saved stream ends as the stored one did, and the part is its original bytes with the
// first section's properties patched.
TEST(MainPartPatchTest, ALargeMainPartKeepsItsStoredStreamButAroundTheChange) {
    ScratchFolder folder;
    std::string original = MainPart(true);
    std::string filler;
    std::uint32_t state = 1;
    while (filler.size() < (2u << 20)) {
        filler += "<w:p><w:r><w:t>";
        for (int w = 0; w < 30; ++w) {
            state = state * 1664525u + 1013904223u;
            filler += std::to_string(state >> 20) + ' ';
        }
        filler += "</w:t></w:r></w:p>\r\n";
    }
    const std::size_t sectEnd = original.find("</w:sectPr>") + 11;
    original.insert(original.find("  <w:p><w:pPr><w:sectPr xmlns:r"), filler);
    const std::string path = WriteDocument(folder, original);
    const std::string stored = StoredEntry(path, "word/document.xml");
    AddWordArt(path);

    const std::string spliced = StoredEntry(path, "word/document.xml");
    ASSERT_GT(stored.size(), 1000u);
    EXPECT_EQ(spliced.substr(spliced.size() - stored.size() / 2), stored.substr(stored.size() / 2));
    const std::string main = ReadZip(path).at("word/document.xml");
    const std::string tail = original.substr(sectEnd);
    ASSERT_GT(main.size(), tail.size());
    EXPECT_TRUE(main.substr(main.size() - tail.size()) == tail);
    EXPECT_NE(main.find("<w:sectPr w:rsidR=\"00A1\"><w:headerReference w:type=\"default\""),
              std::string::npos);
    ExpectReadsBackWithWatermarks(path, 3, 2);
}

// A main part that changes otherwise (here: a body without section properties gains them, or
// the part binds its namespaces to prefixes of its own) is written whole from its tree: its
// character references come back as the characters, and it reads back with the header.
TEST(MainPartPatchTest, OtherChangesWriteThePartWhole) {
    struct Case {
        const char* Label;
        std::string Main;
        int Sections;
    };
    std::string ownPrefixes = MainPart(true);
    for (std::size_t at = ownPrefixes.find("w:"); at != std::string::npos;
         at = ownPrefixes.find("w:", at + 4)) {
        ownPrefixes.replace(at, 2, "ns0:");
    }
    ownPrefixes.replace(ownPrefixes.find("xmlns:w="), 8, "xmlns:ns0=");
    const std::string noProperties =
        std::string("<w:document xmlns:w=\"") + kW +
        "\"><w:body><w:p><w:r><w:t>&#x41;&gt;</w:t></w:r></w:p></w:body></w:document>";
    const Case cases[] = {{"no section properties", noProperties, 1},
                          {"own prefixes", ownPrefixes, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        ScratchFolder folder;
        const std::string path = WriteDocument(folder, c.Main);
        AddWordArt(path);
        const std::string main = ReadZip(path).at("word/document.xml");
        EXPECT_EQ(main.find("&#x41;"), std::string::npos) << main;
        EXPECT_NE(main.find(">A&gt;"), std::string::npos) << main;
        ExpectReadsBackWithWatermarks(path, c.Sections, c.Sections == 1 ? 1 : 2);
    }
}

}  // namespace
}  // namespace inkveil::testing
