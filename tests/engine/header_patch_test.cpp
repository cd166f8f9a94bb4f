// A header that only gets a watermark (and loses its old ones) is written as its original bytes
// with the root's changed children written anew; every other byte stays as it was read. A
// header whose change cannot be written so is written whole from its tree.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/docx_fixture.h"
#include "engine/engine_error.h"
#include "engine/xml/xml_part.h"
#include "engine/xml/xml_patch.h"
#include "watermark/document_pass.h"

namespace inkveil::testing {

using inkveil::engine::ApplyPatches;
using inkveil::engine::CheckWrittenContent;
using inkveil::engine::EngineError;
using inkveil::engine::LocatePatches;
using inkveil::engine::XmlPatch;

namespace {

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

XmlPatch Content(std::size_t offset, const char* name, bool afterStartTag, std::size_t endOffset,
                 const char* endName, bool beforeEndTag, const char* bytes) {
    XmlPatch patch(XmlPatch::Kind::ReplaceContent, offset, name, bytes);
    patch.AfterStartTag = afterStartTag;
    patch.EndOffset = endOffset;
    patch.EndName = endName;
    patch.BeforeEndTag = beforeEndTag;
    return patch;
}

// The content between two children of an element, after its start tag or up to its end tag.
TEST(HeaderPatchTest, ContentIsReplacedBetweenTheChildrenItNames) {
    const std::string original = "<r a='>'>..<a/><b>x</b>..<c/>\r\n</r >";
    const auto at = [&](const char* name) { return original.find(std::string("<") + name); };
    struct Case {
        const char* Label;
        XmlPatch Patch;
        std::optional<std::string> Result;  // nothing: not located
    };
    const Case cases[] = {
        {"between two children", Content(at("a"), "a", false, at("c"), "c", false, "<n/>"),
         "<r a='>'>..<a/><n/><c/>\r\n</r >"},
        {"from the start tag", Content(0, "r", true, at("b"), "b", false, ""),
         "<r a='>'><b>x</b>..<c/>\r\n</r >"},
        {"up to the end tag", Content(at("b"), "b", false, at("/r"), "r", true, "y"),
         "<r a='>'>..<a/><b>x</b>y</r >"},
        {"all of it", Content(0, "r", true, at("/r"), "r", true, "<z/>"), "<r a='>'><z/></r >"},
        {"an end tag that is not there", Content(0, "r", true, at("c"), "r", true, ""),
         std::nullopt},
        {"an end that is not that element", Content(at("a"), "a", false, at("c"), "b", false, ""),
         std::nullopt},
        {"an end before the start", Content(at("c"), "c", false, at("a"), "a", false, ""),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::vector<XmlPatch> patches{c.Patch};
        const auto located = LocatePatches(original, 0, patches);
        ASSERT_EQ(located.has_value(), c.Result.has_value());
        if (!located)
            continue;
        std::string text = original;
        ApplyPatches(text, *located);
        EXPECT_EQ(text, *c.Result);
    }
    // An element written "<r/>" has no content to replace.
    const std::vector<XmlPatch> empty{Content(0, "r", true, 0, "r", true, "<z/>")};
    EXPECT_FALSE(LocatePatches("<r a='1'/>", 0, empty));
}

TEST(HeaderPatchTest, WrittenContentIsCheckedAsThePartWouldBeRead) {
    struct Case {
        const char* Content;
        std::optional<bool> Result;  // nothing: refused
    };
    const Case cases[] = {
        {"", true},
        {"text &amp; &#x41;<w:p><w:r/></w:p>\r\n<!-- < & --><?pi x?><![CDATA[<&]]>", true},
        {"<w:p xmlns:q=\"urn:q\"/>", false},  // declares: the part is written whole
        {"<w:p>", std::nullopt},
        {"</w:p>", std::nullopt},
        {"<w:p></w:r>", std::nullopt},
        {"&undeclared;", std::nullopt},
        {"<w:p a=\"1>", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Content);
        if (c.Result) {
            EXPECT_EQ(CheckWrittenContent("word/header1.xml", c.Content), *c.Result);
        } else {
            EXPECT_THROW(CheckWrittenContent("word/header1.xml", c.Content), EngineError);
        }
    }
}

// A one-section document whose header is the given bytes.
std::string WriteDocument(const ScratchFolder& folder, const std::string& header) {
    const std::string path = folder.Path("a.docx");
    DocxBuilder()
        .Body("<w:p/><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>")
        .Header("header1.xml", "rIdH", "<w:p/>")
        .Write(path);
    auto parts = ReadZip(path);
    parts["word/header1.xml"] = header;
    WriteZip(path, {parts.begin(), parts.end()});
    return path;
}

void Apply(const ScratchFolder& folder, const std::string& path, Operation operation,
           bool replace) {
    JobSettings settings;
    settings.Operation = operation;
    // A GIF's size is in its first bytes.
    settings.PicturePath = folder.Path("logo.gif");
    WriteFile(settings.PicturePath,
              std::string("GIF89a\x2c\x01\x96\x00\x80\x00\x00", 13) + std::string(20, '\0'));
    settings.ReplaceWatermarks = replace;
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    ApplyOperation(*application, *document, settings);
    document->Close(true);
}

// The header reads back with one watermark and nothing of the old one.
void ExpectOneWatermark(const std::string& path, const std::string& header) {
    const char* name = header.find("WordPictureWatermark") != std::string::npos
                           ? "WordPictureWatermark"
                           : "PowerPlusWaterMarkObject";
    const auto first = header.find(name);
    ASSERT_NE(first, std::string::npos) << header;
    EXPECT_EQ(first, header.rfind(name)) << header;
    EXPECT_EQ(header.find("OldMark"), std::string::npos) << header;
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    EXPECT_EQ(document->Sections()->Item(1)->Headers()->Item(1)->Shapes()->Count(), 1);
    document->Close(false);
}

const std::string kRootStart = std::string("<?xml version='1.0' encoding='UTF-8'?>\r\n<w:hdr ") +
                               kWordNamespaces + " xmlns:x='urn:x'>";

// A header spelled as a word processor would not: single quotes, line breaks, comments,
// a processing instruction, character references, a table. Everything from the table on is
// untouched. Removing (or replacing) takes an old watermark of Word's out of the content
// control of a paragraph that holds text too: the paragraph stays, out of the control, and
// takes the new watermark; the first paragraph is then untouched too.
const std::string kUntouched =
    "<w:tbl><w:tr><w:tc><w:p x:a='&quot;&#x41;'><w:r><w:t>&#20013;&gt;</w:t></w:r></w:p>"
    "</w:tc></w:tr></w:tbl>\r\n  <!-- & < -->\r\n  <w:p><w:r><w:t xml:space='preserve'> &#x9;"
    "</w:t></w:r></w:p>\r\n</w:hdr>\r\n";
const std::string kOldWatermark =
    "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val='Watermarks'/></w:docPartObj>"
    "</w:sdtPr><w:sdtContent><w:p><w:r><w:pict><v:shape id='OldMark' "
    "o:spid='_x0000_s2049' style='position:absolute;z-index:-1'><v:textpath string='旧'/>"
    "</v:shape></w:pict></w:r><w:r><w:t>旧页眉</w:t></w:r></w:p></w:sdtContent></w:sdt>\r\n  ";
const std::string kFirst = "<w:p><w:r><w:t>&#x41;页眉</w:t></w:r></w:p>\r\n  <?pi x?>  ";

TEST(HeaderPatchTest, AWatermarkedHeaderKeepsEveryUntouchedByte) {
    struct Case {
        const char* Label;
        Operation What;
        bool Replace;
    };
    const Case cases[] = {
        {"text", Operation::AddTextWatermark, false},
        {"text, replacing", Operation::AddTextWatermark, true},
        {"picture", Operation::AddPictureWatermark, false},
        {"picture, replacing", Operation::AddPictureWatermark, true},
        {"removing", Operation::RemoveWatermarks, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        ScratchFolder folder;
        const std::string original = kRootStart + "\r\n  " +
                                     (c.Replace ? kOldWatermark : std::string()) + kFirst +
                                     kUntouched;
        const std::string path = WriteDocument(folder, original);
        Apply(folder, path, c.What, c.Replace);
        const std::string header = ReadZip(path).at("word/header1.xml");
        EXPECT_EQ(header.substr(0, kRootStart.size()), kRootStart);
        ASSERT_GT(header.size(), kUntouched.size());
        EXPECT_EQ(header.substr(header.size() - kUntouched.size()), kUntouched) << header;
        EXPECT_NE(header.find("<?pi x?>"), std::string::npos) << header;
        // What is written anew from the tree has its line ends as parsed (a line feed alone).
        if (c.What == Operation::RemoveWatermarks) {
            EXPECT_EQ(header.find("OldMark"), std::string::npos) << header;
            EXPECT_EQ(header.find("<w:sdt>"), std::string::npos) << header;
            EXPECT_NE(header.find("<w:p><w:r><w:t>旧页眉</w:t></w:r></w:p>\n  " + kFirst),
                      std::string::npos)
                << header;
            auto application = NewApplication();
            auto document = application->Documents()->Open(path, "");
            EXPECT_EQ(document->Sections()->Item(1)->Headers()->Item(1)->Shapes()->Count(), 0);
            document->Close(false);
            continue;
        }
        // The first paragraph takes the watermark, in a content control of Word's.
        EXPECT_NE(header.find("<w:sdtContent><w:p><w:r><w:rPr><w:noProof/>"), std::string::npos)
            << header;
        if (c.Replace) {
            EXPECT_NE(header.find("旧页眉</w:t></w:r></w:p></w:sdtContent></w:sdt>\n  " + kFirst),
                      std::string::npos)
                << header;
            ExpectOneWatermark(path, header);
        } else {
            EXPECT_NE(header.find("A页眉"), std::string::npos) << header;
        }
    }
}

// A root that lacks the declarations of the watermark's namespaces gains them at the end of its
// start tag, the rest of which stays as it was.
TEST(HeaderPatchTest, TheRootGainsTheDeclarationsItLacks) {
    ScratchFolder folder;
    const std::string start =
        std::string("<?xml version='1.0'?>\r\n<w:hdr xmlns:w='") + kW + "'\r\n  xmlns:x=\"urn:x\"";
    const std::string path = WriteDocument(folder, start + ">" + kFirst + kUntouched);
    Apply(folder, path, Operation::AddTextWatermark, false);
    const std::string header = ReadZip(path).at("word/header1.xml");
    const std::string declared = start +
                                 " xmlns:v=\"urn:schemas-microsoft-com:vml\" "
                                 "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                                 "xmlns:w10=\"urn:schemas-microsoft-com:office:word\">";
    EXPECT_EQ(header.substr(0, declared.size()), declared) << header;
    ASSERT_GT(header.size(), kUntouched.size());
    EXPECT_EQ(header.substr(header.size() - kUntouched.size()), kUntouched) << header;
    ExpectOneWatermark(path, header);
}

// Written whole from its tree: a header that binds WordprocessingML to a prefix of its own, one
// without any paragraph whose root has no end tag, one with a comment after its root (where
// its end tag is is not known without reading all of it). Character references come back as
// the characters, and the header reads back with its watermark.
TEST(HeaderPatchTest, AHeaderThatCannotBePatchedIsWrittenWhole) {
    struct Case {
        const char* Label;
        std::string Header;
    };
    const Case cases[] = {
        {"own prefixes", std::string("<ns0:hdr xmlns:ns0=\"") + kW +
                             "\"><ns0:p/><ns0:p><ns0:r><ns0:t>&#x41;</ns0:t></ns0:r></ns0:p>"
                             "</ns0:hdr>"},
        {"no end tag", std::string("<w:hdr xmlns:w=\"") + kW + "\" x=\"&#x41;\"/>"},
        {"a comment after the root", std::string("<w:hdr xmlns:w=\"") + kW +
                                         "\"><w:p/><w:p><w:r><w:t>&#x41;</w:t></w:r></w:p>"
                                         "</w:hdr><!-- </w:hdr> -->"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        ScratchFolder folder;
        const std::string path = WriteDocument(folder, c.Header);
        Apply(folder, path, Operation::AddTextWatermark, false);
        const std::string header = ReadZip(path).at("word/header1.xml");
        EXPECT_EQ(header.find("&#x41;"), std::string::npos) << header;
        EXPECT_NE(header.find("A"), std::string::npos) << header;
        ExpectOneWatermark(path, header);
    }
}

}  // namespace
}  // namespace inkveil::testing
