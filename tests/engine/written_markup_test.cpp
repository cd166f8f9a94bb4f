// A document's like watermarks are written as the markup of the first one, not built as nodes
// again: every part reads as it would have been written from nodes, and is checked as it would
// have been.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/docx_fixture.h"
#include "engine/engine_error.h"
#include "engine/xml/xml_part.h"
#include "watermark/document_pass.h"

namespace inkveil::testing {

using inkveil::engine::CheckWrittenContent;
using inkveil::engine::EngineError;
using inkveil::engine::XmlPart;
using inkveil::engine::XmlPatch;

namespace {

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A header whose first paragraph gains an element with attributes of every byte (and a text
// of the characters the printer escapes) holding a shape, another paragraph one more; the
// shapes are written as markup or, for the reference, parsed into nodes in their place.
struct Edited {
    explicit Edited(bool asMarkup) : Part("word/header1.xml", Original(), true) {
        const pugi::xml_node root = Part.Root();
        Part.MarkContentChanged(root.first_child());
        Part.MarkContentChanged(root.last_child());
        std::string everyByte;
        for (int c = 1; c < 256; ++c)
            everyByte += static_cast<char>(c);
        pugi::xml_node holder = root.first_child().append_child("w:x");
        holder.append_attribute("w:a") = everyByte.c_str();
        holder.append_attribute("w:b") = "'\"<>&";
        holder.append_child(pugi::node_pcdata).set_value(("<&>\"'" + everyByte).c_str());
        Put(holder.append_child("v:shape"), asMarkup, kFirst);
        holder.append_child("w:after").append_attribute("w:c") = "";
        holder.append_child(pugi::node_comment).set_value("a--b-");
        pugi::xml_node instruction = holder.append_child(pugi::node_pi);
        instruction.set_name("pi");
        instruction.set_value("a?>b");
        holder.append_child(pugi::node_cdata).set_value("a]]>b");
        Put(root.last_child().append_child("w:r").append_child("v:shape"), asMarkup, kSecond);
    }
    static std::string Original() {
        return std::string("<w:hdr xmlns:w=\"") + kW +
               "\"><w:p w:k='&quot;'/><w:tbl/><w:p/></w:hdr>";
    }
    void Put(pugi::xml_node shape, bool asMarkup, const std::string& markup) {
        if (asMarkup) {
            ASSERT_TRUE(Part.WriteAsMarkup(shape, markup, 2));
            return;
        }
        // Parsed apart: a second buffer in the part's document would leave its nodes without
        // the offsets they were read at.
        pugi::xml_document parsed;
        ASSERT_TRUE(parsed.load_buffer(markup.data(), markup.size(), pugi::parse_default));
        for (pugi::xml_node added : parsed.children())
            shape.parent().insert_copy_before(added, shape);
        shape.parent().remove_child(shape);
    }
    static inline const std::string kFirst =
        "<v:shapetype id=\"t\"><v:f/></v:shapetype><v:shape id=\"a&amp;b\" style=\"x:&quot;\">"
        "<v:textpath string=\"&lt;\"/></v:shape>";
    static inline const std::string kSecond = "<v:shape id=\"2\"/>";
    XmlPart Part;
};

std::string Printed(pugi::xml_node node) {
    std::ostringstream text;
    node.print(text, "", pugi::format_raw, pugi::encoding_utf8);
    return text.str();
}

// The part writes its tree as pugixml's printer does, every byte of attributes and text
// escaped alike, and the markup in place of the elements it stands for.
TEST(WrittenMarkupTest, MarkupIsWrittenAsItsNodesWouldBe) {
    Edited markup(true), nodes(false);
    EXPECT_EQ(nodes.Part.Serialize(), Printed(nodes.Part.Root()));
    const auto patches = markup.Part.Patches();
    const auto expected = nodes.Part.Patches();
    ASSERT_TRUE(patches && expected);
    ASSERT_EQ(patches->size(), expected->size());
    ASSERT_EQ(patches->size(), 2u);  // the table between the paragraphs stays as it was
    for (std::size_t i = 0; i < patches->size(); ++i) {
        const XmlPatch& patch = (*patches)[i];
        EXPECT_EQ(patch.Bytes, (*expected)[i].Bytes);
        EXPECT_EQ((*expected)[i].Bytes, Printed(i == 0 ? nodes.Part.Root().first_child()
                                                       : nodes.Part.Root().last_child()));
        EXPECT_TRUE((*expected)[i].CheckedMarkup.empty());
        // Where the markup went is noted, to be taken as checked.
        ASSERT_EQ(patch.CheckedMarkup.size(), 1u);
        const XmlPatch::Checked& checked = patch.CheckedMarkup[0];
        EXPECT_EQ(patch.Bytes.substr(checked.Offset, checked.Size),
                  i == 0 ? Edited::kFirst : Edited::kSecond);
        EXPECT_EQ(checked.Depth, 2u);
        EXPECT_TRUE(CheckWrittenContent("word/header1.xml", patch.Bytes, patch.CheckedMarkup));
    }
    // Written whole, too.
    EXPECT_EQ(markup.Part.Serialize(), nodes.Part.Serialize());
}

TEST(WrittenMarkupTest, APartWithRenamedPrefixesTakesNoMarkup) {
    XmlPart part("word/header1.xml",
                 std::string("<ns0:hdr xmlns:ns0=\"") + kW + "\"><ns0:p/></ns0:hdr>");
    EXPECT_FALSE(
        part.WriteAsMarkup(part.Root().first_child().append_child("v:shape"), "<v:x/>", 1));
}

// Checked markup is taken as it is, but for its depth: the content nests no deeper than a
// part may.
TEST(WrittenMarkupTest, CheckedMarkupCountsForTheDepth) {
    const std::string markup = "<v:a><v:b/></v:a>";
    // The content is the root's: the root counts too.
    for (const std::size_t open : {997u, 998u}) {
        SCOPED_TRACE(open);
        std::string content;
        for (std::size_t i = 0; i < open; ++i)
            content += "<w:e>";
        const std::vector<XmlPatch::Checked> checked{{content.size(), markup.size(), 2}};
        content += markup;
        for (std::size_t i = 0; i < open; ++i)
            content += "</w:e>";
        if (1 + open + 2 <= inkveil::engine::kMaxElementDepth) {
            EXPECT_TRUE(CheckWrittenContent("word/header1.xml", content, checked));
        } else {
            EXPECT_THROW(CheckWrittenContent("word/header1.xml", content, checked), EngineError);
        }
    }
}

// A document of three sections whose headers are the same bytes.
std::string WriteDocument(const ScratchFolder& folder, const std::string& header) {
    const std::string path = folder.Path("a.docx");
    std::string body;
    DocxBuilder builder;
    for (int i = 1; i <= 3; ++i) {
        const std::string id = "rIdH" + std::to_string(i);
        const std::string reference =
            "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"" + id + "\"/></w:sectPr>";
        body += i < 3 ? "<w:p><w:pPr>" + reference + "</w:pPr></w:p>" : "<w:p/>" + reference;
        builder.Header("header" + std::to_string(i) + ".xml", id, "<w:p/>");
    }
    builder.Body(body).Write(path);
    auto parts = ReadZip(path);
    for (int i = 1; i <= 3; ++i)
        parts["word/header" + std::to_string(i) + ".xml"] = header;
    WriteZip(path, {parts.begin(), parts.end()});
    return path;
}

void Apply(const ScratchFolder& folder, const std::string& path, Operation operation) {
    JobSettings settings;
    settings.Operation = operation;
    // A GIF's size is in its first bytes.
    settings.PicturePath = folder.Path("logo.gif");
    WriteFile(settings.PicturePath,
              std::string("GIF89a\x2c\x01\x96\x00\x80\x00\x00", 13) + std::string(20, '\0'));
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    ApplyOperation(*application, *document, settings);
    document->Close(true);
}

// A header as written but for what is each shape's own: its name, id, stacking order and
// content control number.
std::string WithoutOwnNumbers(const std::string& header) {
    static const std::regex own(
        "(PowerPlusWaterMarkObject|WordPictureWatermark|_x0000_s|z-index:|:id \\w+:val=\")-?\\d+");
    return std::regex_replace(header, own, "$1N");
}

// The first header's watermark is built as nodes, the others' are written as its markup: all
// three come out the same, patched or written whole (prefixes of its own, no end tag, a
// comment after the root).
TEST(WrittenMarkupTest, LikeWatermarksAreWrittenAsTheFirst) {
    const std::string w = kW;
    const std::string headers[] = {
        "<?xml version='1.0'?>\r\n<w:hdr xmlns:w='" + w +
            "' xmlns:x='urn:x'>\r\n<w:p x:a='&quot;'><w:r><w:t>页眉</w:t></w:r></w:p>"
            "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl></w:hdr>",
        "<ns0:hdr xmlns:ns0=\"" + w +
            "\"><ns0:p/><ns0:p><ns0:r><ns0:t>A</ns0:t></ns0:r></ns0:p></ns0:hdr>",
        "<w:hdr xmlns:w=\"" + w + "\" x=\"&#x41;\"/>",
        "<w:hdr xmlns:w=\"" + w + "\"><w:p/></w:hdr><!-- </w:hdr> -->",
    };
    for (const Operation operation :
         {Operation::AddTextWatermark, Operation::AddPictureWatermark}) {
        for (const std::string& header : headers) {
            SCOPED_TRACE(header);
            ScratchFolder folder;
            const std::string path = WriteDocument(folder, header);
            Apply(folder, path, operation);
            const auto parts = ReadZip(path);
            const std::string first = parts.at("word/header1.xml");
            EXPECT_NE(first.find("<v:shapetype"), std::string::npos) << first;
            EXPECT_NE(first, header);
            for (const char* other : {"word/header2.xml", "word/header3.xml"})
                EXPECT_EQ(WithoutOwnNumbers(parts.at(other)), WithoutOwnNumbers(first)) << other;
        }
    }
}

// A watermark written as markup nests as deep as one built as nodes: in a paragraph so deep
// that its shape type's elements would pass the limit, the save is refused and the document
// stays as it was. The deep header is each of the three in turn: the first one written is
// built as nodes, the others are written as its markup.
TEST(WrittenMarkupTest, MarkupTooDeepForThePartFailsTheSave) {
    const std::string start = std::string("<w:hdr xmlns:w=\"") + kW + "\">";
    for (const int deep : {993, 994}) {
        for (int which = 1; which <= 3; ++which) {
            SCOPED_TRACE(std::to_string(deep) + " in header " + std::to_string(which));
            std::string nested, closed;
            for (int i = 0; i < deep; ++i) {
                nested += "<w:e>";
                closed += "</w:e>";
            }
            ScratchFolder folder;
            const std::string path = WriteDocument(folder, start + "<w:p/></w:hdr>");
            auto parts = ReadZip(path);
            // w:hdr, the w:e, w:p, w:r, w:pict, then the shape type's three levels.
            const std::string name = "word/header" + std::to_string(which) + ".xml";
            parts[name] = start + nested + "<w:p/>" + closed + "</w:hdr>";
            WriteZip(path, {parts.begin(), parts.end()});
            const std::string before = ReadFile(path);
            if (deep == 993) {
                Apply(folder, path, Operation::AddTextWatermark);
                EXPECT_NE(ReadZip(path).at(name).find("_x0000_t136"), std::string::npos);
            } else {
                EXPECT_ANY_THROW(Apply(folder, path, Operation::AddTextWatermark));
                EXPECT_EQ(ReadFile(path), before);
            }
        }
    }
}

}  // namespace
}  // namespace inkveil::testing
