// The main part read without a tree gives what the tree gives: the same saved bytes for every
// operation, the same refusals with the same messages, and the tree read after all (with the
// changes made so far) when a job needs the body's shapes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "engine/docx_fixture.h"
#include "engine/package/zip_layout.h"
#include "engine/xml/scanned_part.h"
#include "watermark/document_pass.h"
#include "watermark/job_settings.h"

namespace inkveil::testing {
namespace {

using engine::EnablePartScanning;
using engine::PartsScanned;

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

const std::string kSectionProperties =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" "
    "w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\" w:footer=\"992\"/></w:sectPr>";

const std::string kPicture =
    "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"1800000\" cy=\"1080000\"/>"
    "<wp:docPr id=\"41\" name=\"Picture 1\"/><a:graphic><a:graphicData "
    "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr>"
    "<pic:cNvPr id=\"0\" name=\"p.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>"
    "<a:blip r:embed=\"rIdP\"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic>"
    "</wp:inline></w:drawing></w:r></w:p>";

// A 1 x 1 PNG.
const std::string kPng(
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xde\0\0\0\x0cIDAT\x08"
    "\xd7\x63\xf8\xcf\xc0\0\0\x03\x01\x01\0\x18\xdd\x8d\xb0\0\0\0\0IEND\xae\x42\x60\x82",
    69);

constexpr const char* kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// The main part of a document: its root (prefix p for WordprocessingML) with those declarations.
std::string Root(const std::string& inside, const std::string& declarations = kWordNamespaces,
                 const std::string& p = "w", const std::string& prolog = kDeclaration) {
    return prolog + "<" + p + ":document " + declarations + ">" + inside + "</" + p + ":document>";
}

std::string Body(const std::string& inside) {
    return Root("<w:body>" + inside + "</w:body>");
}

// A document with that main part, a header the last section names, and a picture it embeds.
std::string Write(const ScratchFolder& folder, const std::string& name, const std::string& main) {
    const std::string path = folder.Path(name + ".docx");
    DocxBuilder()
        .Header("header1.xml", "rIdH1", "<w:p><w:r><w:t>页眉</w:t></w:r></w:p>")
        .Related("word/media/p.png", "rIdP", "image", kPng)
        .Write(path);
    auto parts = ReadZip(path);
    parts["word/document.xml"] = main;
    WriteZip(path, {parts.begin(), parts.end()});
    return path;
}

using Job = std::function<void(word::Application&, word::Document&)>;

Job Operation(Operation operation, bool pictures = false) {
    return [=](word::Application& application, word::Document& document) {
        JobSettings settings;
        settings.Operation = operation;
        settings.ClearPictures = pictures;
        ApplyOperation(application, document, settings);
    };
}

// The saved parts, or the message the engine refused the document with.
std::map<std::string, std::string> Saved(const std::string& path, const Job& job, bool scan,
                                         std::string& refused) {
    EnablePartScanning(scan);
    refused.clear();
    try {
        auto application = NewApplication();
        auto document = application->Documents()->Open(path, "");
        job(*application, *document);
        document->Close(true);
    } catch (const std::exception& error) {
        refused = error.what();
    }
    EnablePartScanning(true);
    auto parts = ReadZip(path);
    // Word numbers its watermarks at random.
    for (auto& [name, bytes] : parts) {
        for (const std::string mark : {"PowerPlusWaterMarkObject", "<w:id w:val=\""}) {
            for (auto at = bytes.find(mark); at != std::string::npos;
                 at = bytes.find(mark, at + 1)) {
                auto end = at + mark.size();
                while (end < bytes.size() && (std::isdigit(bytes[end]) || bytes[end] == '-'))
                    ++end;
                bytes.replace(at + mark.size(), end - at - mark.size(), "N");
            }
        }
    }
    return parts;
}

struct Case {
    const char* Name;
    std::string Main;
    bool Scanned;  // read without a tree when the job does not need it
};

std::vector<Case> Cases() {
    const std::string& s = kSectionProperties;
    return {
        {"plain", Body("<w:p/>" + s), true},
        {"several_sections",
         Body("<w:p><w:pPr>" + s + "</w:pPr></w:p><w:p><w:pPr><w:jc w:val=\"left\"/>" + s +
              "</w:pPr></w:p>" + s),
         true},
        {"sections_in_controls_and_custom_xml",
         Body("<w:sdt><w:sdtPr/><w:sdtContent><w:p><w:pPr>" + s +
              "</w:pPr></w:p></w:sdtContent><w:sdtContent><w:p><w:pPr>" + s +
              "</w:pPr></w:p></w:sdtContent></w:sdt><w:customXml><w:p><w:pPr>" + s +
              "</w:pPr></w:p></w:customXml>" + s),
         true},
        // Not sections' properties: in a table, in a paragraph's second w:pPr, in a comment,
        // in CDATA, in another namespace, a second one of the body.
        {"properties_that_are_no_section",
         Body("<w:tbl><w:tr><w:tc><w:p><w:pPr>" + s +
              "</w:pPr></w:p></w:tc></w:tr></w:tbl><w:p><w:pPr/><w:pPr>" + s +
              "</w:pPr></w:p><!-- " + s + " --><w:p><w:r><w:t><![CDATA[" + s +
              " & <]]></w:t></w:r></w:p><x:sectPr xmlns:x=\"urn:x\"/>" + s +
              "<w:sectPr><w:pgSz w:w=\"5000\"/></w:sectPr>"),
         true},
        {"quotes_spaces_and_references",
         Body("<w:p x='&#x41;&amp;&lt;&quot;' ><w:pPr\r\n><w:sectPr\t><w:pgSz w:w = '12240'"
              "\r\n w:h=\"15840\" /></w:sectPr ></w:pPr><w:r><w:t>&#65;&gt;三</w:t></w:r>"
              "</w:p >" +
              s),
         true},
        {"ids_in_the_body",
         Body(kPicture +
              "<w:p><w:r><w:pict><v:shape o:spid=\"_x0000_s4000\" "
              "style=\"position:absolute;width:10pt;height:10pt\"/></w:pict></w:r></w:p><w:p>"
              "<w:r><w:drawing><wp:inline><wp:docPr id=\" &#55;7\" name=\"x\"/></wp:inline>"
              "</w:drawing></w:r></w:p>" +
              s),
         true},
        {"background", Root("<w:background w:color=\"FF0000\"/><w:body>" + s + "</w:body>"), true},
        {"no_section_properties", Body("<w:p/>"), true},
        // A document type before the root is the parser's to read, as it reads it in the tree.
        {"document_type",
         Root("<w:body><w:p/>" + s + "</w:body>", kWordNamespaces, "w",
              "<?xml version=\"1.0\"?>\n<!DOCTYPE w:document [ <!-- ]> --> ]>\n"),
         true},
        // Left to the tree: prefixes the part is renamed by, a processing instruction inside.
        {"own_prefix",
         Root("<ns0:body><ns0:p/><ns0:sectPr><ns0:pgSz ns0:w=\"12240\"/></ns0:sectPr>"
              "</ns0:body>",
              std::string("xmlns:ns0=\"") + kW + "\" xmlns:r=\"" + kR + "\"", "ns0"),
         false},
        {"processing_instruction", Body("<?pi x?><w:p/>" + s), false},

        // Refused as the tree refuses them.
        {"mismatch", Body("<w:p></w:q>" + s), false},
        {"bad_attribute", Body("<w:p a=1/>" + s), false},
        {"attributes_not_apart", Body("<w:p a=\"1\"b=\"2\"/>" + s), false},
        {"unclosed_comment", Body("<!-- " + s), false},
        {"undeclared_entity", Body("<w:p><w:r><w:t>&nbsp;</w:t></w:r></w:p>" + s), false},
        {"declared_entity",
         Root("<w:body><w:p w:rsidR=\"&e;\"/>" + s + "</w:body>", kWordNamespaces, "w",
              "<!DOCTYPE w:document [<!ENTITY e \"00A1\">]>"),
         false},
        {"null_byte", Body(std::string("<w:p><w:r><w:t>a\0b</w:t></w:r></w:p>", 29) + s), false},
        {"text_after_root", Body(s) + "x", false},
        {"too_deep", Body([] {
             std::string deep;
             for (int i = 0; i < 1001; ++i)
                 deep += "<w:customXml>";
             for (int i = 0; i < 1001; ++i)
                 deep += "</w:customXml>";
             return deep;
         }() + s),
         false},
        {"prefix_bound_twice", Body("<w:p xmlns:r=\"urn:other\"/>" + s), false},
        {"not_wordprocessing", std::string(kDeclaration) + "<x:document xmlns:x=\"urn:x\"/>",
         false},
        {"no_body", Root("<w:p/>"), false},
    };
}

TEST(MainPartScanTest, ReadsAndWritesWhatTheTreeDoes) {
    ScratchFolder folder;
    const std::vector<std::pair<const char*, Job>> jobs = {
        {"text", Operation(Operation::AddTextWatermark)},
        {"remove", Operation(Operation::RemoveWatermarks)},
        {"remove_pictures", Operation(Operation::RemoveWatermarks, true)},
        // The tree read after the scan's fragments changed: their changes carry over.
        {"text_then_body_pictures",
         [](word::Application& application, word::Document& document) {
             Operation(Operation::AddTextWatermark)(application, document);
             if (document.InlineShapes()->Count() > 0)
                 document.InlineShapes()->Item(1)->Delete();
         }},
    };
    for (const Case& c : Cases()) {
        for (const auto& [jobName, job] : jobs) {
            SCOPED_TRACE(std::string(c.Name) + " / " + jobName);
            const std::string scanned = Write(folder, std::string("s_") + c.Name, c.Main);
            const std::string tree = Write(folder, std::string("t_") + c.Name, c.Main);
            std::string scanRefused, treeRefused;
            const auto before = PartsScanned();
            const auto fromScan = Saved(scanned, job, true, scanRefused);
            EXPECT_EQ(PartsScanned() - before, c.Scanned ? 1u : 0u);
            const auto fromTree = Saved(tree, job, false, treeRefused);
            EXPECT_EQ(PartsScanned() - before, c.Scanned ? 1u : 0u);
            EXPECT_EQ(scanRefused, treeRefused);
            ASSERT_EQ(fromScan.size(), fromTree.size());
            for (const auto& [name, bytes] : fromTree)
                EXPECT_EQ(fromScan.at(name), bytes) << name;
            if (std::string(jobName) == "text" && c.Scanned) {
                EXPECT_NE(fromScan.at("word/document.xml"), c.Main) << "nothing changed";
            }
        }
    }
}

// Large main parts one after another on one thread: each is read into the memory the one before
// left (see KeepSpareMemory), spliced at its own blocks, and saved as the tree saves it. The
// second document is too large to be held whole: its main part's stored bytes are kept from the
// read for the splice (see ZipArchive::TakeStored).
TEST(MainPartScanTest, LargePartsInTurnAreEachTheirOwn) {
    ScratchFolder folder;
    for (const char* word : {"first", "second", "third"}) {
        SCOPED_TRACE(word);
        std::string paragraphs;
        for (int p = 0; paragraphs.size() < (3u << 20); ++p) {
            paragraphs += "<w:p><w:r><w:t>" + std::string(word) + " " + std::to_string(p * 7919) +
                          "</w:t></w:r></w:p>";
        }
        const std::string main = Body(paragraphs + kSectionProperties);
        const std::string scanned = Write(folder, std::string("s_") + word, main);
        const std::string tree = Write(folder, std::string("t_") + word, main);
        if (std::string(word) == "second") {
            std::string noise(5 << 20, '\0');
            std::uint32_t state = 1;
            for (char& c : noise) {
                state = state * 1664525u + 1013904223u;
                c = static_cast<char>(state >> 24);
            }
            for (const std::string& path : {scanned, tree}) {
                auto parts = ReadZip(path);
                parts["word/media/noise.bin"] = noise;
                WriteZip(path, {parts.begin(), parts.end()});
                ASSERT_GT(std::filesystem::file_size(path), engine::kHeldFileBytes);
            }
        }
        std::string scanRefused, treeRefused;
        const std::string stored = StoredEntry(scanned, "word/document.xml");
        const auto fromScan =
            Saved(scanned, Operation(Operation::AddTextWatermark), true, scanRefused);
        // Spliced: the stored stream kept up to the blocks around the change at its end.
        const std::string saved = StoredEntry(scanned, "word/document.xml");
        EXPECT_EQ(saved.substr(0, stored.size() / 2), stored.substr(0, stored.size() / 2));
        const auto fromTree =
            Saved(tree, Operation(Operation::AddTextWatermark), false, treeRefused);
        EXPECT_EQ(scanRefused, "");
        EXPECT_EQ(treeRefused, "");
        EXPECT_TRUE(fromScan.at("word/document.xml") == fromTree.at("word/document.xml"));
        EXPECT_NE(fromScan.at("word/document.xml").find(word), std::string::npos);
    }
}

}  // namespace
}  // namespace inkveil::testing
