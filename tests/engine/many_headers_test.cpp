// Documents of more headers than the engine keeps open at a time: a header the pass has left is
// written out and its tree freed, and one it comes back to is read again from what was written.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>

#include "engine/docx_fixture.h"
#include "watermark/document_pass.h"

namespace inkveil::testing {
namespace {

constexpr int kSections = 24;

std::string HeaderName(int header) {
    return "header" + std::to_string(header) + ".xml";
}

// Sections each with a header of their own, but for the one that shows the third section's
// header again, far enough on for that header to have been written out in between; each header
// holds its number and a logo in line with the text, which stays.
void WriteSections(const std::string& path, int sharing, int broken = 0, int sections = kSections) {
    DocxBuilder builder;
    std::string body;
    for (int s = 1; s <= sections; ++s) {
        const int header = s == sharing ? 3 : s;
        const std::string sectPr = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH" +
                                   std::to_string(header) + "\"/></w:sectPr>";
        body += s < sections ? "<w:p><w:pPr>" + sectPr + "</w:pPr></w:p>" : "<w:p/>" + sectPr;
        if (header == s) {
            builder.Header(HeaderName(s), "rIdH" + std::to_string(s),
                           std::string(s == broken ? "<w:p>" : "") + "<w:p><w:r><w:t>页眉 " +
                               std::to_string(s) + "</w:t></w:r><w:r><w:pict><v:shape id=\"logo" +
                               std::to_string(s) + "\" o:spid=\"_x0000_s" +
                               std::to_string(2048 + s) +
                               "\" style=\"width:20pt;height:10pt\"/></w:pict></w:r></w:p>");
        }
    }
    builder.Body(body).Write(path);
}

// A GIF of 30 x 15 pixels as far as its size goes, which is all the engine reads of it.
std::string WriteGif(const std::string& path) {
    std::ofstream(path, std::ios::binary)
        << std::string("GIF89a\x1e\0\x0f\0\x80\0\0", 13) << std::string(20, '\0');
    return path;
}

void Apply(const std::string& path, const JobSettings& settings) {
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    ApplyOperation(*application, *document, settings);
    document->Close(true);
}

// The watermark shapes of each header part, by part, and every o:spid of them all.
struct Saved {
    std::map<std::string, int> Watermarks;
    std::map<std::string, std::string> Texts;
    std::set<std::string> Spids;
    int Shapes = 0;
};

Saved Read(const std::string& path, const char* watermarkPrefix) {
    Saved saved;
    for (const auto& [name, bytes] : ReadZip(path)) {
        if (name.rfind("word/header", 0) != 0)
            continue;
        pugi::xml_document header;
        EXPECT_TRUE(header.load_string(bytes.c_str())) << name;
        int watermarks = 0;
        for (const auto& found : header.select_nodes("//v:shape")) {
            const std::string id = found.node().attribute("id").value();
            watermarks += id.rfind(watermarkPrefix, 0) == 0 ? 1 : 0;
            saved.Spids.insert(found.node().attribute("o:spid").value());
            ++saved.Shapes;
        }
        saved.Watermarks[name] = watermarks;
        saved.Texts[name] = header.select_node("//w:t").node().text().get();
    }
    return saved;
}

TEST(ManyHeadersTest, EveryHeaderGetsOneWatermarkThoughTheyAreWrittenOutInTurn) {
    for (const Operation operation :
         {Operation::AddTextWatermark, Operation::AddPictureWatermark}) {
        SCOPED_TRACE(static_cast<int>(operation));
        ScratchFolder folder;
        const std::string path = folder.Path("a.docx");
        WriteSections(path, 20);
        JobSettings settings;
        settings.Operation = operation;
        settings.PicturePath = WriteGif(folder.Path("p.gif"));
        Apply(path, settings);

        const bool text = operation == Operation::AddTextWatermark;
        const Saved saved = Read(path, text ? "PowerPlusWaterMarkObject" : "WordPictureWatermark");
        ASSERT_EQ(saved.Watermarks.size(), static_cast<std::size_t>(kSections - 1));
        for (int h = 1; h <= kSections; ++h) {
            if (h == 20)
                continue;
            const std::string name = "word/" + HeaderName(h);
            // The header shown again by a later section keeps its one watermark.
            EXPECT_EQ(saved.Watermarks.at(name), 1) << name;
            EXPECT_EQ(saved.Texts.at(name), "页眉 " + std::to_string(h)) << name;
        }
        // Each shape's number is its own across all the headers, written out or not.
        EXPECT_EQ(saved.Spids.size(), static_cast<std::size_t>(saved.Shapes));
        EXPECT_EQ(saved.Shapes, 2 * (kSections - 1));
        if (!text) {
            // Every header's picture reaches the one media part.
            const auto parts = ReadZip(path);
            for (int h = 1; h <= kSections; ++h) {
                if (h == 20)
                    continue;
                const std::string rels = parts.at("word/_rels/" + HeaderName(h) + ".rels");
                EXPECT_NE(rels.find("media/image1.gif"), std::string::npos) << rels;
            }
        }
        // And they all go again, with the pictures they used.
        JobSettings removal;
        removal.Operation = Operation::RemoveWatermarks;
        Apply(path, removal);
        const Saved removed =
            Read(path, text ? "PowerPlusWaterMarkObject" : "WordPictureWatermark");
        for (const auto& [name, count] : removed.Watermarks)
            EXPECT_EQ(count, 0) << name;
        EXPECT_EQ(removed.Shapes, kSections - 1);
        EXPECT_EQ(ReadZip(path).count("word/media/image1.gif"), 0u);
    }
}

std::string LogoOf(int header) {
    return "media/logo" + std::string(1, static_cast<char>('a' + (header == 5 ? 4 : header))) +
           ".gif";
}

// Headers that get the same picture mostly end with the same relationships; those that held
// relationships of their own before keep them beside the picture's, each its own, wherever
// they stand among the others.
TEST(ManyHeadersTest, EachHeaderKeepsItsOwnRelationshipsBesideThePicture) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    const std::set<int> withLogo = {1, 4, 5, 9, 10, kSections};
    const std::string gif = std::string("GIF89a\x1e\0\x0f\0\x80\0\0", 13) + std::string(20, '\0');
    DocxBuilder builder;
    std::string body;
    for (int s = 1; s <= kSections; ++s) {
        const std::string sectPr = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH" +
                                   std::to_string(s) + "\"/></w:sectPr>";
        body += s < kSections ? "<w:p><w:pPr>" + sectPr + "</w:pPr></w:p>" : "<w:p/>" + sectPr;
        std::string content = "<w:p><w:r><w:t>页眉 " + std::to_string(s) + "</w:t></w:r></w:p>";
        if (withLogo.contains(s)) {
            // A logo of the header's own (names of one length), and header 5's relationships
            // the same as header 4's.
            const std::string logo = LogoOf(s);
            if (s != 5)
                builder.Part("word/" + logo, "image/gif", gif);
            builder.RelationshipsOf("word/" + HeaderName(s),
                                    "<Relationship Id=\"rIdLogo\" Type=\"http://schemas."
                                    "openxmlformats.org/officeDocument/2006/relationships/image\" "
                                    "Target=\"" +
                                        logo + "\"/>");
            content +=
                "<w:p><w:r><w:pict><v:shape id=\"logo\" style=\"width:20pt;height:10pt\">"
                "<v:imagedata r:id=\"rIdLogo\"/></v:shape></w:pict></w:r></w:p>";
        }
        builder.Header(HeaderName(s), "rIdH" + std::to_string(s), content);
    }
    builder.Body(body).Write(path);
    JobSettings settings;
    settings.Operation = Operation::AddPictureWatermark;
    settings.PicturePath = WriteGif(folder.Path("p.gif"));
    Apply(path, settings);

    const auto parts = ReadZip(path);  // every entry read back against its CRC-32
    for (int h = 1; h <= kSections; ++h) {
        SCOPED_TRACE(h);
        pugi::xml_document header, relationships;
        ASSERT_TRUE(header.load_string(parts.at("word/" + HeaderName(h)).c_str()));
        ASSERT_TRUE(
            relationships.load_string(parts.at("word/_rels/" + HeaderName(h) + ".rels").c_str()));
        const std::string id =
            header.select_node("//v:shape[starts-with(@id, 'WordPictureWatermark')]/v:imagedata")
                .node()
                .attribute("r:id")
                .value();
        ASSERT_FALSE(id.empty());
        const auto all = relationships.select_nodes("/Relationships/Relationship");
        EXPECT_EQ(all.size(), withLogo.contains(h) ? 2u : 1u);
        const pugi::xml_node picture =
            relationships.select_node(("//Relationship[@Id='" + id + "']").c_str()).node();
        EXPECT_STREQ(picture.attribute("Target").value(), "media/image1.gif");
        const pugi::xml_node logo =
            relationships.select_node("//Relationship[@Id='rIdLogo']").node();
        if (withLogo.contains(h)) {
            EXPECT_EQ(logo.attribute("Target").value(), LogoOf(h));
        } else {
            EXPECT_FALSE(logo);
        }
    }
}

// Headers given one of two pictures in one session, in turn: each header's new relationships
// part reaches the picture it got, though most of them are written alike.
TEST(ManyHeadersTest, HeadersGivenDifferentPicturesEachReachTheirOwn) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    WriteSections(path, 0);
    const std::string first = WriteGif(folder.Path("first.gif"));
    const std::string second = folder.Path("second.gif");
    std::ofstream(second, std::ios::binary)
        << std::string("GIF89a\x3c\0\x1e\0\x80\0\0", 13) << std::string(40, '\1');
    {
        auto application = NewApplication();
        auto document = application->Documents()->Open(path, "");
        const auto sections = document->Sections();
        for (int s = 1; s <= kSections; ++s) {
            JobSettings settings;
            settings.Operation = Operation::AddPictureWatermark;
            settings.PicturePath = s % 3 == 0 ? second : first;
            const auto header = sections->Item(s)->Headers()->Item(word::wdHeaderFooterPrimary);
            InsertPictureWatermark(*header, MeasureSection(*sections->Item(s)->PageSetup()),
                                   settings);
        }
        document->Close(true);
    }
    const auto parts = ReadZip(path);
    ASSERT_EQ(parts.count("word/media/image1.gif") + parts.count("word/media/image2.gif"), 2u);
    const std::string& firstBytes = parts.at("word/media/image1.gif");
    for (int h = 1; h <= kSections; ++h) {
        SCOPED_TRACE(h);
        pugi::xml_document header, relationships;
        ASSERT_TRUE(header.load_string(parts.at("word/" + HeaderName(h)).c_str()));
        ASSERT_TRUE(
            relationships.load_string(parts.at("word/_rels/" + HeaderName(h) + ".rels").c_str()));
        const std::string id = header.select_node("//v:imagedata").node().attribute("r:id").value();
        const pugi::xml_node target =
            relationships.select_node(("//Relationship[@Id='" + id + "']").c_str()).node();
        ASSERT_TRUE(target);
        const std::string media = "word/" + std::string(target.attribute("Target").value());
        const bool isFirst = parts.at(media) == firstBytes;
        EXPECT_EQ(isFirst, h % 3 != 0) << media;
    }
}

// A header read again after it was written out and changed once more is written with both
// changes.
TEST(ManyHeadersTest, AHeaderChangedAgainAfterItWasWrittenOutKeepsBothChanges) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    WriteSections(path, 0);
    {
        auto application = NewApplication();
        auto document = application->Documents()->Open(path, "");
        const auto sections = document->Sections();
        JobSettings settings;
        settings.Operation = Operation::AddTextWatermark;
        const auto first = sections->Item(1)->Headers()->Item(word::wdHeaderFooterPrimary);
        const SectionMetrics metrics = MeasureSection(*sections->Item(1)->PageSetup());
        InsertTextWatermark(*first, metrics, settings);
        // Every other header is read, and the first written out meanwhile.
        for (int s = 2; s <= kSections; ++s) {
            const auto header = sections->Item(s)->Headers()->Item(word::wdHeaderFooterPrimary);
            EXPECT_EQ(header->Range()->ShapeRange()->Count(), 0);
        }
        // Read again: the watermark and the logo (the logo floats not: it is not listed).
        EXPECT_EQ(first->Range()->ShapeRange()->Count(), 1);
        settings.WatermarkText = "第二个";
        InsertTextWatermark(*first, metrics, settings);
        EXPECT_EQ(first->Range()->ShapeRange()->Count(), 2);
        document->Close(true);
    }
    const auto parts = ReadZip(path);
    const std::string& header = parts.at("word/header1.xml");
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(header.c_str()));
    EXPECT_EQ(xml.select_nodes("//v:shape[starts-with(@id, 'PowerPlusWaterMarkObject')]").size(),
              2u);
    EXPECT_TRUE(xml.select_node("//v:textpath[@string='第二个']"));
    EXPECT_TRUE(xml.select_node("//v:shape[@id='logo1']"));
    EXPECT_EQ(xml.select_node("//w:t").node().text().get(), std::string("页眉 1"));
}

// A package that names a header part as its settings too: that part's tree, read as the
// settings, stays while the headers after it are written out in turn.
TEST(ManyHeadersTest, AHeaderThatIsAlsoTheSettingsPartIsKeptWhileOthersAreWrittenOut) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    WriteSections(path, 0);
    auto entries = ReadZip(path);
    std::string& relationships = entries.at("word/_rels/document.xml.rels");
    const std::string alias =
        "<Relationship Id=\"rIdAlias\" Type=\"http://schemas.openxmlformats.org/"
        "officeDocument/2006/relationships/settings\" Target=\"header1.xml\"/>";
    ASSERT_EQ(relationships.find("/settings\""), std::string::npos);  // the only settings
    relationships.insert(relationships.rfind("</Relationships>"), alias);
    WriteZip(path, {entries.begin(), entries.end()});

    JobSettings settings;
    settings.Operation = Operation::AddTextWatermark;
    Apply(path, settings);
    const Saved saved = Read(path, "PowerPlusWaterMarkObject");
    ASSERT_EQ(saved.Watermarks.size(), static_cast<std::size_t>(kSections));
    for (const auto& [name, count] : saved.Watermarks)
        EXPECT_EQ(count, 1) << name;
}

// A header's tree takes at least one 32 KiB page of the parser, so the 512 MiB a document's
// parse may take hold about 16,000 trees at once: no more are ever held, as a header written
// out gives back what its tree took.
TEST(ManyHeadersTest, MoreHeadersThanTheParseMemoryHoldsAtOnceAllGetTheirWatermark) {
    constexpr int kManySections = 17000;
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    WriteSections(path, 0, 0, kManySections);
    JobSettings settings;
    settings.Operation = Operation::AddTextWatermark;
    Apply(path, settings);
    int watermarked = 0;
    for (const auto& [name, count] : Read(path, "PowerPlusWaterMarkObject").Watermarks)
        watermarked += count == 1 ? 1 : 0;
    EXPECT_EQ(watermarked, kManySections);
}

// A header that cannot be read fails the document after those before it were written out: the
// file stays as it was.
TEST(ManyHeadersTest, ADocumentThatFailsAfterHeadersWereWrittenOutIsNotSaved) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    WriteSections(path, 0, 20);
    const auto read = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = read();
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    JobSettings settings;
    settings.Operation = Operation::AddTextWatermark;
    EXPECT_THROW(ApplyOperation(*application, *document, settings), word::AutomationError);
    document->Close(false);
    EXPECT_EQ(read(), before);
}

}  // namespace
}  // namespace inkveil::testing
