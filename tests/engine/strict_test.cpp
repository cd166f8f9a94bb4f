// Strict Open XML documents: read as any other, and what the engine adds written in Strict's
// namespaces, relationship types and units.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/docx_fixture.h"
#include "watermark/word.h"

namespace inkveil::testing {
namespace {

// Transitional name on the left, Strict name on the right. The relationships entry is a prefix, so
// a type such as .../relationships/image is converted along with the namespace itself. The package
// namespaces are not listed and stay as they are. No name on the left contains another, so the
// order of the entries does not matter.
const std::vector<std::pair<std::string, std::string>> kToStrict = {
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main",
     "http://purl.oclc.org/ooxml/wordprocessingml/main"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
     "http://purl.oclc.org/ooxml/officeDocument/relationships"},
    {"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
     "http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing"},
    {"http://schemas.openxmlformats.org/drawingml/2006/main",
     "http://purl.oclc.org/ooxml/drawingml/main"},
    {"http://schemas.openxmlformats.org/drawingml/2006/picture",
     "http://purl.oclc.org/ooxml/drawingml/picture"},
};

// Works on its own copy of the text and replaces plain substrings wherever they stand: in
// namespace declarations, relationship types or the uri of a:graphicData.
std::string ToStrict(std::string text) {
    for (const auto& [transitional, strict] : kToStrict) {
        for (auto at = text.find(transitional); at != std::string::npos;
             at = text.find(transitional, at + strict.size())) {
            text.replace(at, transitional.size(), strict);
        }
    }
    return text;
}

// A document as Word saves it in Strict: its namespaces and relationship types, measures in
// points, and a floating picture in the body.
void WriteStrictDocument(const std::string& path) {
    // The body is given a Transitional uri and converted below with the rest. The page measures
    // carry their unit, where a bare number would count twentieths of a point. The image's bytes
    // are just the text "png": the test asks for the shape's type, not its pixels.
    DocxBuilder()
        .Body(
            "<w:p><w:r><w:t>正文</w:t></w:r><w:r><w:drawing><wp:anchor behindDoc=\"0\" "
            "simplePos=\"0\" relativeHeight=\"1\" locked=\"0\" layoutInCell=\"1\" "
            "allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/><wp:extent cx=\"1800000\" "
            "cy=\"1080000\"/><wp:wrapNone/><wp:docPr id=\"1\" "
            "name=\"p\"/><a:graphic><a:graphicData "
            "uri=\"http://schemas.openxmlformats.org/drawingml/2006/"
            "picture\"><pic:pic><pic:blipFill>"
            "<a:blip r:embed=\"rIdImg\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
            "</wp:anchor></w:drawing></w:r></w:p><w:sectPr><w:pgSz w:w=\"595.3pt\" "
            "w:h=\"841.9pt\"/><w:pgMar w:top=\"72pt\" w:right=\"90pt\" w:bottom=\"72pt\" "
            "w:left=\"90pt\" w:header=\"42.55pt\" w:footer=\"49.6pt\" w:gutter=\"0pt\"/>"
            "</w:sectPr>")
        .Related("word/media/image1.png", "rIdImg", "image", "png")
        .Write(path);
    auto parts = ReadZip(path);
    for (auto& [name, bytes] : parts) {
        // Media must keep their bytes, so the conversion is confined to markup. The assignment
        // goes through a reference and changes what is written back.
        if (name.ends_with(".xml") || name.ends_with(".rels"))
            bytes = ToStrict(bytes);
    }
    WriteZip(path, {parts.begin(), parts.end()});
}

std::string WriteGif(const std::string& path) {
    // The length 13 is given because the header holds zero bytes, at which a plain literal would
    // end. Sizes are stored low byte first: hex 40 00 and 20 00 make 64 x 32 pixels. The temporary
    // stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary)
        << std::string("GIF89a\x40\x00\x20\x00\x80\0\0", 13) << std::string(64, '\0');
    return path;
}

TEST(StrictTest, IsReadAndWhatTheEngineAddsIsStrict) {
    ScratchFolder folder;
    const std::string path = folder.Path("strict.docx");
    WriteStrictDocument(path);
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    auto section = document->Sections()->Item(1);
    EXPECT_FLOAT_EQ(section->PageSetup()->PageWidth(), 595.3f);
    EXPECT_FLOAT_EQ(section->PageSetup()->LeftMargin(), 90.0f);
    ASSERT_EQ(document->Shapes()->Count(), 1);
    EXPECT_EQ(document->Shapes()->Item(1)->Type(), 13);
    // The document has no header yet, so adding to this collection has to create the header part
    // and its relationship, which the checks below look for.
    auto shapes = section->Headers()->Item(1)->Shapes();
    shapes->AddTextEffect(word::msoTextEffect1, "机密", "Arial", 1, false, false, 0, 0);
    const std::string logo = WriteGif(folder.Path("logo.gif"));
    shapes->AddPicture(logo, false, true);
    // In the body a picture is DrawingML, with Strict's percentages.
    auto picture = document->Shapes()->AddPicture(logo, false, true);
    picture->PictureFormat()->SetBrightness(0.85f);
    picture->PictureFormat()->SetContrast(0.15f);
    document->Close(true);

    auto saved = ReadZip(path);
    const std::string rels = saved.at("word/_rels/document.xml.rels");
    EXPECT_NE(rels.find("Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/header\""),
              std::string::npos)
        << rels;
    EXPECT_NE(saved.at("word/_rels/header1.xml.rels")
                  .find("Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/image\""),
              std::string::npos);
    const std::string& header = saved.at("word/header1.xml");
    EXPECT_NE(header.find("<w:hdr xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\""),
              std::string::npos)
        << header;
    const std::string& body = saved.at("word/document.xml");
    EXPECT_NE(body.find("<a:graphicData uri=\"http://purl.oclc.org/ooxml/drawingml/picture\">"),
              std::string::npos)
        << body;
    // The neutral setting is 0.5 and the distance from it is doubled: (0.85 - 0.5) * 2 gives 70 %
    // and (0.15 - 0.5) * 2 gives -70 %.
    EXPECT_NE(body.find("<a:lum bright=\"70%\" contrast=\"-70%\"/>"), std::string::npos) << body;
    // The three families are searched for one by one, since the package namespaces on the same
    // host remain in the .rels parts. A part that is absent makes at() throw, which fails the test
    // too.
    for (const char* part : {"word/document.xml", "word/header1.xml",
                             "word/_rels/document.xml.rels", "word/_rels/header1.xml.rels"}) {
        EXPECT_EQ(saved.at(part).find("schemas.openxmlformats.org/wordprocessingml"),
                  std::string::npos)
            << part;
        EXPECT_EQ(saved.at(part).find("schemas.openxmlformats.org/officeDocument"),
                  std::string::npos)
            << part;
        EXPECT_EQ(saved.at(part).find("schemas.openxmlformats.org/drawingml"), std::string::npos)
            << part;
    }

    EXPECT_NE(rels.find("Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/image\""),
              std::string::npos)
        << rels;

    auto again = application->Documents()->Open(path, "");
    // The picture the body came with and the added one; shapes in the header are counted apart.
    EXPECT_EQ(again->Shapes()->Count(), 2);
    auto headerShapes = again->Sections()->Item(1)->Headers()->Item(1)->Shapes();
    ASSERT_EQ(headerShapes->Count(), 2);
    // Each new shape goes first in the header: the picture, then the WordArt.
    EXPECT_EQ(headerShapes->Item(1)->Type(), 13);
    EXPECT_EQ(headerShapes->Item(2)->Type(), 15);
    again->Close(false);
}

}  // namespace
}  // namespace inkveil::testing
