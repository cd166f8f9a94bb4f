// Packages made to hurt: nesting deep enough to exhaust a recursive walk, entries no package may
// hold, relationships into the package's own bookkeeping, sizes beyond any page, damaged compound
// files. Each is refused with its own description, and the file stays exactly as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "engine/docx_fixture.h"
#include "fakes/compound_file_bytes.h"
#include "stored_zip.h"
#include "watermark/document_pass.h"

namespace inkveil::testing {
namespace {

namespace fs = std::filesystem;

// Declares a type for the .rels extension and for the main part alone, so entries that a case
// adds, such as word/media/a.png, get no content type from here.
constexpr const char* kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/"
    "vnd.openxmlformats-package.relationships+xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
// The target has to match the name under which WriteStoredPackage stores the main part, since this
// relationship is how a reader finds the document.
constexpr const char* kPackageRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";

// The body goes in unescaped, so a case can pass any markup. Its prefixes (w:, r: and so on) are
// resolved by the declarations on this root.
std::string MainPart(const std::string& body) {
    return std::string("<w:document ") + kWordNamespaces + "><w:body>" + body +
           "</w:body></w:document>";
}

// The package of a document with the body given and the entries given added.
void WriteStoredPackage(const std::string& path,
                        std::vector<std::pair<std::string, std::string>> extra,
                        const std::string& body = "<w:p/>") {
    // A list of pairs, not a map, because two entries may have the same name: a map would merge
    // the pair that the duplicate-name case relies on.
    std::vector<std::pair<std::string, std::string>> entries{{"[Content_Types].xml", kContentTypes},
                                                             {"_rels/.rels", kPackageRelationships},
                                                             {"word/document.xml", MainPart(body)}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    WriteFile(path, StoredZip(entries));
}

// Repeats open depth times, then inside, then close depth times. The depth counts repetitions, not
// XML levels: an open string with two start tags adds two levels each time, and close must then
// hold their end tags in reverse order.
std::string Nested(const std::string& open, const std::string& close, std::size_t depth,
                   const std::string& inside) {
    std::string xml;
    // The exact final size, so the string is allocated once. For the deep body that is 40000 * (27
    // + 14) + 6 = 1,640,006 bytes.
    xml.reserve(depth * (open.size() + close.size()) + inside.size());
    for (std::size_t i = 0; i < depth; ++i)
        xml += open;
    xml += inside;
    for (std::size_t i = 0; i < depth; ++i)
        xml += close;
    return xml;
}

// A document whose section shows the header that target names.
void WriteWithHeaderTarget(const std::string& path, const std::string& target) {
    // The reference in the section and the relationship share the id rIdH, which makes target the
    // header's part. A relative target is resolved against /word/, the folder of the main part:
    // "../[Content_Types].xml" becomes /[Content_Types].xml, "/_rels/.rels" is taken from the
    // package root, and "../../outside.xml" climbs one level above it.
    WriteStoredPackage(
        path,
        {{"word/_rels/document.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
          "2006/relationships/header\" Target=\"" +
              target + "\"/></Relationships>"}},
        "<w:p/><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>");
}

// A compound file whose directory chain comes back to its own sector, holding a "WordDocument"
// stream name: followed without end, it named that stream over and over.
std::string CyclicCompoundFile() {
    std::string file = CompoundFile("WordDocument");
    // Sector 0 starts after the 512-byte header and holds the table of next sectors, four bytes
    // each. Byte 516 = 512 + 1 * 4 is thus the entry of sector 1, and the value 1 makes that
    // sector its own successor.
    PutLittleEndian32(file, 516, 1);  // the directory's next sector is itself
    return file;
}

JobSettings TextWatermark() {
    JobSettings settings;
    settings.Operation = Operation::AddTextWatermark;
    return settings;
}

// One package and the refusal expected for it. Case also becomes part of the test's name, so it
// has to be unique and made of letters, digits and spaces.
struct HostileCase {
    const char* Case;
    // Must write the file at path and leave nothing else beside it, as the test counts what is in
    // the folder afterwards.
    std::function<void(const std::string& path)> Make;
    const char* Description;  // a part of the description that tells this case apart
};

class HostilePackageTest : public ::testing::TestWithParam<HostileCase> {};

// Opened, watermarked and closed with saving, as a run does it: the failure comes before
// anything is written.
TEST_P(HostilePackageTest, IsRefusedWithItsDescriptionAndLeftAsItWas) {
    ScratchFolder folder;
    const std::string path = folder.Path("hostile.docx");
    GetParam().Make(path);
    // Taken after Make and before Open, so the comparison at the end covers everything the engine
    // did.
    const std::string before = ReadFile(path);
    auto application = NewApplication();
    // Declared outside the try block so that the handler can still close it. It stays null when
    // Open itself refuses the package.
    std::unique_ptr<word::Document> document;
    // Any of the three steps may be the one that refuses. An exception of another type is not
    // caught here and fails the test.
    try {
        document = application->Documents()->Open(path, "");
        ApplyOperation(*application, *document, TextWatermark());
        document->Close(true);
        FAIL() << "processed " << GetParam().Case;
    } catch (const word::AutomationError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().Description), std::string::npos)
            << error.what();
        // Set if the refusal came from the operation or from saving; the document is then closed
        // without saving.
        if (document)
            document->Close(false);
    }
    EXPECT_EQ(ReadFile(path), before);
    // Counts the entries of the folder: only hostile.docx may be there, so a temporary file left
    // behind by a failed save would show up as a second one.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()),
                            fs::directory_iterator()),
              1);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, HostilePackageTest,
    ::testing::Values(
        HostileCase{"deep body through custom XML",
                    [](const std::string& p) {
                        DocxBuilder()
                            .Body(Nested("<w:customXml w:element=\"x\">", "</w:customXml>", 40000,
                                         "<w:p/>"))
                            .Write(p);
                    },
                    "嵌套超过 1000 层"},
        HostileCase{"deep header",
                    [](const std::string& p) {
                        // Each repetition opens two elements, so 20000 of them nest 40000 levels
                        // below the header's root. The body is shallow, and the expected text
                        // names the header part.
                        DocxBuilder()
                            .Body(
                                "<w:p/><w:sectPr><w:headerReference w:type=\"default\" "
                                "r:id=\"rIdH\"/></w:sectPr>")
                            .Header("header1.xml", "rIdH",
                                    Nested("<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>",
                                           20000, "<w:p/>"))
                            .Write(p);
                    },
                    "/word/header1.xml 的 XML 元素嵌套超过"},
        HostileCase{
            "duplicate entry names",
            [](const std::string& p) {
                WriteStoredPackage(p, {{"word/media/a.png", "1"}, {"word/media/a.png", "2"}});
            },
            "条目“word/media/a.png”出现了两次"},
        HostileCase{
            "entry names differing in case",
            [](const std::string& p) {
                // The names differ only in the case of one letter. Part names in a package are
                // compared without regard to ASCII case, so both would denote the same part.
                WriteStoredPackage(p, {{"word/media/a.png", "1"}, {"word/media/A.png", "2"}});
            },
            "只差大小写的同名部件 /word/media/a.png 与 /word/media/A.png"},
        HostileCase{"entry climbing out of the package",
                    [](const std::string& p) {
                        // The first ".." cancels "word" and the second climbs above the package
                        // root.
                        WriteStoredPackage(p, {{"word/../../x.xml", "<x/>"}});
                    },
                    "名称不合规范"},
        HostileCase{"absolute entry name",
                    [](const std::string& p) {
                        WriteStoredPackage(p, {{"/etc/x.xml", "<x/>"}});
                    },
                    "名称不合规范"},
        HostileCase{
            "header relationship to the content types",
            [](const std::string& p) { WriteWithHeaderTarget(p, "../[Content_Types].xml"); },
            "指向文档包自身的结构部件"},
        HostileCase{"relationship to a relationships part",
                    [](const std::string& p) { WriteWithHeaderTarget(p, "/_rels/.rels"); },
                    "指向文档包自身的结构部件"},
        HostileCase{"relationship leading out of the package",
                    [](const std::string& p) { WriteWithHeaderTarget(p, "../../outside.xml"); },
                    "指向压缩包之外"},
        HostileCase{"infinite page width",
                    [](const std::string& p) {
                        // Floating-point parsers such as strtod accept "INF", so checking only
                        // that the text is a number would let it through.
                        DocxBuilder()
                            .Body("<w:p/><w:sectPr><w:pgSz w:w=\"INF\" w:h=\"16838\"/></w:sectPr>")
                            .Write(p);
                    },
                    "w:pgSz w:w=\"INF\" 不是合理的尺寸"},
        HostileCase{"absurd margin",
                    [](const std::string& p) {
                        // Finite as a double but far beyond the largest float, about 3.4e38. The
                        // section properties sit in a paragraph here, not at the end of the body,
                        // so this goes through the other place where a section can be defined.
                        DocxBuilder()
                            .Body(
                                "<w:p><w:pPr><w:sectPr><w:pgMar w:top=\"1e300\"/></w:sectPr>"
                                "</w:pPr></w:p><w:p/>")
                            .Write(p);
                    },
                    "w:pgMar w:top=\"1e300\" 不是合理的尺寸"},
        HostileCase{"cyclic compound file",
                    [](const std::string& p) { WriteFile(p, CyclicCompoundFile()); },
                    "OLE 复合文件，但它已损坏"}),
    [](const ::testing::TestParamInfo<HostileCase>& param) {
        // GoogleTest allows only letters, digits and underscores in these names, hence "deep
        // header" becomes "deep_header".
        std::string name = param.param.Case;
        for (char& c : name) {
            if (c == ' ')
                c = '_';
        }
        return name;
    });

// A header is parsed when a member first needs it: a broken one fails that member with the
// port's error and the part's description, whichever member it is.
TEST(HostilePackage, APartParsedWhenFirstNeededFailsThatMemberWithThePortsError) {
    ScratchFolder folder;
    const std::string path = folder.Path("broken-header.docx");
    DocxBuilder()
        .Body("<w:p/><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>")
        .Header("header1.xml", "rIdH", "<w:p>")
        .Write(path);
    // Leads to the primary header of the first section, the part whose markup has an unclosed
    // paragraph.
    const auto header = [](word::Document& document) {
        return document.Sections()->Item(1)->Headers()->Item(word::wdHeaderFooterPrimary);
    };
    const struct {
        const char* Member;
        std::function<void(word::Document&)> Call;
    } members[] = {
        {"Shapes.Count", [&](word::Document& d) { header(d)->Shapes()->Count(); }},
        {"Range.ShapeRange", [&](word::Document& d) { header(d)->Range()->ShapeRange(); }},
        {"Shapes.AddTextEffect",
         [&](word::Document& d) {
             header(d)->Shapes()->AddTextEffect(word::msoTextEffect1, "x", "Arial", 10, false,
                                                false, 0, 0, nullptr);
         }},
    };
    for (const auto& member : members) {
        // Opened anew for each member, so that each is the first to need the header. Open stands
        // outside the try block: it has to succeed although the header is broken.
        auto application = NewApplication();
        auto document = application->Documents()->Open(path, "");
        try {
            member.Call(*document);
            // Records the failure without leaving the function, so the document is still closed
            // and the remaining members are tried.
            ADD_FAILURE() << member.Member << " passed";
        } catch (const word::AutomationError& error) {
            EXPECT_NE(
                std::string(error.what()).find("文档部件 /word/header1.xml 不是格式正确的 XML"),
                std::string::npos)
                << member.Member << ": " << error.what();
        }
        // Not saved, so the next member finds the same broken file.
        document->Close(false);
    }
}

// Just within the bound, every walk (sections, shapes, ids, released relationships) reaches
// what lies at the bottom.
TEST(HostilePackage, MarkupJustWithinTheDepthBoundIsWorkedOnToTheBottom) {
    ScratchFolder folder;
    const std::string path = folder.Path("deep.docx");
    // Nine elements deep, from w:p to a:blip. The extent is in EMU, 360000 to the centimetre:
    // 1800000 by 1080000 is 5 by 3 cm, the size deleted below.
    const std::string picture =
        "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"1800000\" cy=\"1080000\"/>"
        "<wp:docPr id=\"7\" name=\"p\"/><a:graphic><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:blipFill>"
        "<a:blip r:embed=\"rIdImg\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
        "</wp:inline></w:drawing></w:r></w:p>";
    // Section properties inside a paragraph end a section there, so the paragraph after the
    // nesting belongs to a second one.
    const std::string section =
        "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\"/></w:sectPr></w:pPr></w:p>";
    // The document and its body, custom XML down to level 980, and the picture below it to 989.
    DocxBuilder()
        .Body(Nested("<w:customXml w:element=\"x\">", "</w:customXml>", 978, picture + section) +
              "<w:p/>")
        .Related("word/media/image1.png", "rIdImg", "image", std::string(100, 'x'), true)
        .Write(path);
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    ASSERT_EQ(document->Sections()->Count(), 2);
    // Page sizes are in twentieths of a point: 16838 / 20 = 841.9 points. Reading it shows that
    // the section at the bottom was reached.
    EXPECT_FLOAT_EQ(document->Sections()->Item(1)->PageSetup()->PageWidth(), 16838 / 20.0f);
    ASSERT_EQ(document->InlineShapes()->Count(), 1);
    JobSettings settings;
    settings.Operation = Operation::DeletePicturesBySize;
    settings.DeleteWidthCm = 5;
    settings.DeleteHeightCm = 3;
    ApplyOperation(*application, *document, settings);
    // Runs on the same open document after the deletion, so a single save has to carry both
    // changes.
    ApplyOperation(*application, *document, TextWatermark());
    document->Close(true);
    const auto saved = ReadZip(path);
    // The deleted picture held the only reference to rIdImg, so its relationship is released and
    // the image part goes with it.
    EXPECT_EQ(saved.count("word/media/image1.png"), 0u) << "the deleted picture's part is dropped";
    EXPECT_EQ(saved.at("word/document.xml").find("<wp:inline"), std::string::npos);
}

}  // namespace
}  // namespace inkveil::testing
