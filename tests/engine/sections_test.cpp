// Sections, their page setup, and which header each of them shows or gets.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "engine/docx_fixture.h"
#include "watermark/document_pass.h"

namespace inkveil::testing {
namespace {

// Section properties inside a paragraph's properties end a section with that paragraph. Those of
// the last section stand directly in the body, so the tests write them without this helper.
std::string Paragraph(const std::string& sectPr) {
    return "<w:p><w:pPr>" + sectPr + "</w:pPr><w:r><w:t>x</w:t></w:r></w:p>";
}

std::string HeaderText(const std::string& text) {
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// Three sections: the first with its own primary header on a Letter page, the second with a
// distinct first page (its primary header linked to the first section's), the last with no
// page setup at all.
void WriteThreeSections(const std::string& path, const std::string& settings = "") {
    // The first section's lengths are plain numbers in twentieths of a point, the second's have a
    // unit, and the third has none, so the three cover the three ways to a page size.
    DocxBuilder builder;
    builder
        .Body(Paragraph("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH1\"/>"
                        "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" "
                        "w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"720\" "
                        "w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>") +
              Paragraph("<w:sectPr><w:headerReference w:type=\"first\" r:id=\"rIdH2\"/>"
                        "<w:pgSz w:w=\"21cm\" w:h=\"29.7cm\"/><w:titlePg/></w:sectPr>") +
              "<w:p/><w:sectPr><w:pgNumType w:start=\"4\"/></w:sectPr>")
        .Header("header1.xml", "rIdH1", HeaderText("一"))
        .Header("header2.xml", "rIdH2", HeaderText("二"));
    // With empty settings the call is left out, which gives a document without that part, not one
    // with an empty part.
    if (!settings.empty())
        builder.Settings(settings);
    builder.Write(path);
}

// Checks the lengths against values worked out by hand, one section for each form they can take.
TEST(SectionsTest, PageSetupInPointsWithTheDefaultsOfABlankDocument) {
    ScratchFolder folder;
    WriteThreeSections(folder.Path("a.docx"));
    auto application = NewApplication();
    auto document = application->Documents()->Open(folder.Path("a.docx"), "");
    auto sections = document->Sections();
    // Stops here if the count is wrong, because the lines below take the sections by number.
    ASSERT_EQ(sections->Count(), 3);

    auto letter = sections->Item(1)->PageSetup();
    // Twentieths of a point become points: 12240 / 20 = 612 and, for the height, 15840 / 20 = 792.
    EXPECT_FLOAT_EQ(letter->PageWidth(), 612);
    EXPECT_FLOAT_EQ(letter->PageHeight(), 792);
    EXPECT_FLOAT_EQ(letter->TopMargin(), 72);
    EXPECT_FLOAT_EQ(letter->LeftMargin(), 90);
    EXPECT_FLOAT_EQ(letter->HeaderDistance(), 36);
    // 708 / 20 = 35.4, so the fraction has to survive; a division of whole numbers would give 35.
    EXPECT_FLOAT_EQ(letter->FooterDistance(), 35.4f);

    auto a4 = sections->Item(2)->PageSetup();
    // 21 cm / 2.54 * 72 is about 595.276. The tolerance of 0.01 is narrow enough to tell this from
    // 595.3, the value of the same width in the default page below.
    EXPECT_NEAR(a4->PageWidth(), 595.28, 0.01);
    EXPECT_NEAR(a4->PageHeight(), 841.89, 0.01);

    auto blank = sections->Item(3)->PageSetup();
    // This section has only a page number start, so its lengths are defaults. They are whole
    // twentieths of a point: 11906 / 20 = 595.3 here, 851 / 20 = 42.55 for the header distance and
    // 992 / 20 = 49.6 for the footer distance.
    EXPECT_FLOAT_EQ(blank->PageWidth(), 595.3f);
    EXPECT_FLOAT_EQ(blank->PageHeight(), 841.9f);
    EXPECT_FLOAT_EQ(blank->TopMargin(), 72);
    EXPECT_FLOAT_EQ(blank->BottomMargin(), 72);
    EXPECT_FLOAT_EQ(blank->RightMargin(), 90);
    EXPECT_FLOAT_EQ(blank->HeaderDistance(), 42.55f);
    EXPECT_FLOAT_EQ(blank->FooterDistance(), 49.6f);
    // Sections are counted from 1, so 4 is the first number beyond the end.
    EXPECT_THROW(sections->Item(4), word::AutomationError);
}

// Whether a header exists depends on the switches, not on the references: the even-page header
// exists here although no section refers to one.
TEST(SectionsTest, HeadersExistAsTheSettingsSay) {
    ScratchFolder folder;
    WriteThreeSections(folder.Path("a.docx"), "<w:evenAndOddHeaders/>");
    auto application = NewApplication();
    auto document = application->Documents()->Open(folder.Path("a.docx"), "");
    const auto exists = [&](int section, int header) {
        return document->Sections()->Item(section)->Headers()->Item(header)->Exists();
    };
    // The three kinds of header are counted whether or not they exist.
    EXPECT_EQ(document->Sections()->Item(1)->Headers()->Count(), 3);
    EXPECT_TRUE(exists(1, word::wdHeaderFooterPrimary));
    EXPECT_FALSE(exists(1, word::wdHeaderFooterFirstPage));
    EXPECT_TRUE(exists(1, word::wdHeaderFooterEvenPages));
    // Only the second section has w:titlePg. The third doesn't take it over from the section
    // before, as the check after this one shows.
    EXPECT_TRUE(exists(2, word::wdHeaderFooterFirstPage));
    EXPECT_FALSE(exists(3, word::wdHeaderFooterFirstPage));
}

// Even-page headers exist only where the settings switch them on: settings without the name
// are answered without their tree, the others by it.
TEST(SectionsTest, EvenPageHeadersExistOnlyWhereTheSettingsSwitchThemOn) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},  // no settings part
        {"<w:zoom w:percent=\"100\"/>", false},
        {"<w:evenAndOddHeaders/>", true},
        {"<w:evenAndOddHeaders w:val=\"1\"/>", true},
        {"<w:evenAndOddHeaders w:val=\"false\"/>", false},
        {"<w:evenAndOddHeaders w:val=\"0\"/>", false},
        {"<w:compat><w:evenAndOddHeaders/></w:compat>", false},  // not the settings' own
        {"<!-- evenAndOddHeaders --><w:zoom w:percent=\"100\"/>", false},
    };
    for (const auto& [settings, on] : cases) {
        SCOPED_TRACE(settings);
        ScratchFolder folder;
        WriteThreeSections(folder.Path("a.docx"), settings);
        auto application = NewApplication();
        auto document = application->Documents()->Open(folder.Path("a.docx"), "");
        // The setting holds for the whole document, so the three sections must give the same
        // answer.
        for (int section = 1; section <= 3; ++section) {
            EXPECT_EQ(document->Sections()
                          ->Item(section)
                          ->Headers()
                          ->Item(word::wdHeaderFooterEvenPages)
                          ->Exists(),
                      on);
        }
        document->Close(false);
    }
}

// Settings the parser would not read as they are (in UTF-16, whose names are not spelt in single
// bytes, damaged, or with prefixes it refuses) are not answered from their bytes: the document is
// refused, and left as it was, whether or not the bytes spell the name; settings in UTF-8 that name
// it are read.
TEST(SectionsTest, SettingsThatTheParserWouldNotReadRefuseTheDocumentWhateverTheirBytesSpell) {
    // Has no XML declaration, so that each case below can put its own before it.
    const std::string settings =
        std::string("<w:settings ") + kWordNamespaces + "><w:evenAndOddHeaders/></w:settings>";
    // The byte order mark of little-endian UTF-16, which is why the loop below puts the zero byte
    // after the character.
    std::string utf16 = "\xFF\xFE";
    // Widening byte by byte is right only because the text is plain ASCII; other characters would
    // need real conversion.
    for (const char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + settings) {
        utf16 += c;
        // Appended as a char, because a string literal holding only a null would append nothing.
        utf16 += '\0';
    }
    // In UTF-16 a zero byte stands between the letters, so a search of the bytes for the name
    // finds nothing although the setting is there. The damaged part leaves w:zoom open and doesn't
    // name the setting at all, so it must be refused without that hint.
    const struct {
        const char* What;
        std::string Bytes;
        bool Refused;
    } cases[] = {
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + settings, false},
        {"UTF-16", utf16, true},
        {"damaged, without the name",
         std::string("<w:settings ") + kWordNamespaces + "><w:zoom></w:settings>", true},
        {"a prefix bound to two namespaces",
         std::string("<w:settings ") + kWordNamespaces +
             " xmlns:q=\"urn:a\"><w:zoom xmlns:q=\"urn:b\"/></w:settings>",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ScratchFolder folder;
        const std::string path = folder.Path("a.docx");
        // Both a primary and an even header are there, so the watermark has to know the setting to
        // do its work. The settings go in as a whole part, byte for byte, which lets a case give a
        // damaged one.
        DocxBuilder()
            .Body(
                "<w:p/><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH1\"/>"
                "<w:headerReference w:type=\"even\" r:id=\"rIdH2\"/></w:sectPr>")
            .Header("header1.xml", "rIdH1", HeaderText("奇"))
            .Header("header2.xml", "rIdH2", HeaderText("偶"))
            .Related("word/settings.xml", "rIdSettings", "settings", c.Bytes)
            .Write(path);
        // Taken before the document is opened, so that anything written by the opening or the
        // refused operation would show as a difference.
        const auto before = ReadZip(path);
        auto application = NewApplication();
        // Opening succeeds even where the settings can't be read; the refusal is expected only
        // from the operation.
        auto document = application->Documents()->Open(path, "");
        JobSettings job;
        job.Operation = Operation::AddTextWatermark;
        if (c.Refused) {
            EXPECT_THROW(ApplyOperation(*application, *document, job), word::AutomationError);
            document->Close(false);
            EXPECT_EQ(ReadZip(path), before);
        } else {
            ApplyOperation(*application, *document, job);
            document->Close(true);
            // Read again after the saving close. The marks must be in the even header too, which
            // shows that the setting was read as on.
            const auto after = ReadZip(path);
            for (const char* header : {"word/header1.xml", "word/header2.xml"})
                EXPECT_NE(after.at(header).find("PowerPlusWaterMarkObject"), std::string::npos)
                    << header;
        }
    }
}

// What the text watermark does: puts one shape into the header on show for each section.
std::map<std::string, std::string> WatermarkEverySection(const std::string& path) {
    // For each section the order matters: the selection says where the view is, the view then
    // moves into the header of the current page, and only then does the selection lead to that
    // header. The parts are read back after the saving close.
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    for (int i = 1; i <= document->Sections()->Count(); ++i) {
        document->Sections()->Item(i)->Range()->Select();
        application->ActiveWindow()->View()->SetSeekView(word::wdSeekCurrentPageHeader);
        // The text holds the section's number, S1, S2 and so on, so the tests can tell from a
        // header part which sections drew into it.
        application->Selection()->HeaderFooter()->Shapes()->AddTextEffect(
            word::msoTextEffect1, "S" + std::to_string(i), "Arial", 1, false, false, 0, 0);
    }
    document->Close(true);
    return ReadZip(path);
}

// Goes on one character after each find, so overlapping occurrences would count as well.
int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// No section names its header here: the one on show follows from the first page of each section,
// and a linked header is the part of an earlier section.
TEST(SectionsTest, TheHeaderOnShowIsTheFirstPagesHeaderLinkedOrNot) {
    ScratchFolder folder;
    WriteThreeSections(folder.Path("a.docx"));
    auto parts = WatermarkEverySection(folder.Path("a.docx"));
    // Section 1 and the linked section 3 show header 1; section 2 its distinct first page.
    EXPECT_EQ(Count(parts["word/header1.xml"], "string=\"S"), 2);
    // Together with the count of two this shows that the linked section drew into the first
    // section's part and did not get a part of its own.
    EXPECT_NE(parts["word/header1.xml"].find("string=\"S3\""), std::string::npos);
    EXPECT_EQ(Count(parts["word/header2.xml"], "string=\"S2\""), 1);
}

// The second section has no references and starts at page 2, an even number. It therefore shows
// the even header, which it has by its link to the first section.
TEST(SectionsTest, WithEvenAndOddHeadersAnEvenFirstPageShowsTheEvenHeader) {
    ScratchFolder folder;
    DocxBuilder()
        .Body(Paragraph("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH1\"/>"
                        "<w:headerReference w:type=\"even\" r:id=\"rIdH2\"/></w:sectPr>") +
              "<w:p/><w:sectPr><w:pgNumType w:start=\"2\"/></w:sectPr>")
        .Header("header1.xml", "rIdH1", HeaderText("odd"))
        .Header("header2.xml", "rIdH2", HeaderText("even"))
        .Settings("<w:evenAndOddHeaders/>")
        .Write(folder.Path("a.docx"));
    auto parts = WatermarkEverySection(folder.Path("a.docx"));
    EXPECT_EQ(Count(parts["word/header1.xml"], "string=\"S1\""), 1);
    EXPECT_EQ(Count(parts["word/header2.xml"], "string=\"S2\""), 1);
}

// Neither section refers to a header. The first watermark has to create the part, its content
// type, its relationship and the reference; the second must find that header through the link and
// create nothing.
TEST(SectionsTest, AHeaderThatExistsNowhereIsCreatedInTheFirstSection) {
    ScratchFolder folder;
    DocxBuilder()
        .Body(Paragraph("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>") +
              "<w:p/><w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\"/></w:sectPr>")
        .Write(folder.Path("a.docx"));
    auto parts = WatermarkEverySection(folder.Path("a.docx"));

    // Asked with count, because the subscript of a map would insert the missing name with an empty
    // string, and a later check for existence would then succeed.
    ASSERT_EQ(parts.count("word/header1.xml"), 1u);
    EXPECT_EQ(parts.count("word/header2.xml"), 0u);
    EXPECT_EQ(Count(parts["word/header1.xml"], "string=\"S"), 2);  // the second is linked
    EXPECT_NE(parts["[Content_Types].xml"].find(
                  "<Override PartName=\"/word/header1.xml\" ContentType=\"application/"
                  "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\""),
              std::string::npos);

    pugi::xml_document relationships;
    relationships.load_string(parts["word/_rels/document.xml.rels"].c_str());
    // The target is relative to the word folder, where the document part lies, so it is the bare
    // file name.
    const auto header = relationships.document_element().find_child_by_attribute(
        "Relationship", "Target", "header1.xml");
    ASSERT_TRUE(header);

    pugi::xml_document main;
    main.load_string(parts["word/document.xml"].c_str());
    const auto sections = main.select_nodes("//w:sectPr");
    ASSERT_EQ(sections.size(), 2u);
    const pugi::xml_node first = sections[0].node();
    // The schema fixes the order of the children of w:sectPr, with the header references ahead of
    // the page size, so a reference added at the end would make the document invalid.
    EXPECT_STREQ(first.first_child().name(), "w:headerReference");  // before w:pgSz
    // Ties the two parts together: the reference must carry the very id of the relationship that
    // leads to the new header.
    EXPECT_STREQ(first.first_child().attribute("r:id").value(), header.attribute("Id").value());
    // The link to the section before is expressed by having no reference, so one here would end
    // it.
    EXPECT_FALSE(sections[1].node().child("w:headerReference"));
}

// The id rIdGone belongs to no relationship, as no header was given to the builder. Such a
// reference counts as no header, and a new part is created for it.
TEST(SectionsTest, ABrokenHeaderReferenceGetsTheNewHeader) {
    ScratchFolder folder;
    DocxBuilder()
        .Body(
            "<w:p/><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdGone\"/>"
            "</w:sectPr>")
        .Write(folder.Path("a.docx"));
    auto parts = WatermarkEverySection(folder.Path("a.docx"));
    ASSERT_EQ(parts.count("word/header1.xml"), 1u);
    pugi::xml_document main;
    main.load_string(parts["word/document.xml"].c_str());
    const auto references = main.select_nodes("//w:headerReference");
    // One reference must remain; a new one beside the broken one would leave two for the same kind
    // of header.
    ASSERT_EQ(references.size(), 1u);
    // Either a new id or the old one now bound would do; what counts is that the relationships
    // hold it. The closing quote is part of the search, so that rId1 is not found in rId10.
    EXPECT_NE(parts["word/_rels/document.xml.rels"].find(
                  std::string("Id=\"") + references[0].node().attribute("r:id").value() + "\""),
              std::string::npos);
}

}  // namespace
}  // namespace inkveil::testing
