// Markup the engine does not parse is kept as it was, and nothing is saved that the engine
// could not read back.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/docx_fixture.h"
#include "engine/engine_error.h"
#include "engine/package/package.h"
#include "watermark/word.h"

namespace inkveil::testing {

using inkveil::engine::CheckWrittenXml;
using inkveil::engine::EngineError;
using inkveil::engine::kMaxElementDepth;
using inkveil::engine::Package;
using inkveil::engine::XmlPart;

namespace {

void AddWordArt(word::Document& document) {
    document.Sections()->Item(1)->Headers()->Item(1)->Shapes()->AddTextEffect(
        word::msoTextEffect1, "x", "Arial", 1, false, false, 0, 0);
}

// What comes before the root element comes back byte for byte, and the part reads back: a
// document type declaration with an internal subset (declarations, a comment and literals
// holding ">" and "]") whose entities the part does not use; processing instructions, and a
// declaration, holding ">" before their "?>".
TEST(MarkupKeptTest, WhatComesBeforeTheRootKeepsEveryByte) {
    const auto beforeTheRoot = [](const std::string& prolog) {
        return [prolog](std::string& main) { main.insert(main.find("<w:document"), prolog); };
    };
    // A declaration holding ">" in a value is read as the parser reads it: up to its "?>".
    const auto inTheDeclaration = [](std::string& main) {
        main.insert(main.find("?>"), " note='x\"><w:body><w:p>'");
    };
    const std::function<void(std::string&)> edits[] = {
        beforeTheRoot("<!DOCTYPE w:document [\n<!ENTITY co \"Exa>mple]\">\n<!-- a > comment ] "
                      "-->\n<!ATTLIST w:p w:x CDATA '>'>\n]>\n"),
        beforeTheRoot("<?app note=\"a > b\"?>\n<!-- > -->\n<?app ><w:body><w:p>?>"),
        inTheDeclaration,
    };
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        ScratchFolder folder;
        const std::string path = folder.Path("a.docx");
        DocxBuilder().Body("<w:p><w:r><w:t>正文</w:t></w:r></w:p>").Write(path);
        auto parts = ReadZip(path);
        std::string& main = parts["word/document.xml"];
        edits[i](main);
        const std::string before = main.substr(0, main.find("<w:document"));
        WriteZip(path, {parts.begin(), parts.end()});

        auto application = NewApplication();
        auto document = application->Documents()->Open(path, "");
        AddWordArt(*document);
        document->Close(true);

        const std::string saved = ReadZip(path).at("word/document.xml");
        EXPECT_EQ(saved.substr(0, before.size()), before) << i;
        EXPECT_EQ(saved.find("<w:document"), before.size()) << i;
        EXPECT_NE(saved.find("<w:headerReference"), std::string::npos) << i;
        // And it reads back.
        application->Documents()->Open(path, "")->Close(false);
    }
}

// A part the engine changed is parsed again before the original is replaced; one that does
// not parse fails the document and the original stays as it was.
TEST(MarkupKeptTest, APartThatDoesNotReadBackFailsTheSave) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    DocxBuilder().Write(path);
    const std::string before = ReadFile(path);
    auto package = Package::Open(path);
    XmlPart& main = package->Xml("word/document.xml");
    main.Root().append_child("w:bad name<");  // serialized as markup no parser accepts
    main.MarkChanged();
    try {
        package->SaveAndClose();
        FAIL() << "saved";
    } catch (const EngineError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("/word/document.xml"), std::string::npos) << message;
        EXPECT_NE(message.find("原文件未改动"), std::string::npos) << message;
    }
    EXPECT_EQ(ReadFile(path), before);
}

// The fewest bytes that nest elements too deep (a name of one letter each) are refused as any
// deeper part is; one level less is read.
TEST(MarkupKeptTest, TheShortestPartNestedTooDeepIsRefused) {
    for (const std::size_t levels : {kMaxElementDepth, kMaxElementDepth + 1}) {
        std::string bytes;
        for (std::size_t i = 1; i < levels; ++i)
            bytes += "<a>";
        bytes += "<a/>";
        for (std::size_t i = 1; i < levels; ++i)
            bytes += "</a>";
        if (levels > kMaxElementDepth) {
            EXPECT_THROW(XmlPart("word/header1.xml", bytes), EngineError) << bytes.size();
        } else {
            EXPECT_NO_THROW(XmlPart("word/header1.xml", bytes)) << bytes.size();
        }
    }
}

// The check of written parts reads no tree: it must refuse what reading the part would refuse
// (and, reading nothing wrongly, accept the rest), each with the part's name.
TEST(MarkupKeptTest, TheCheckOfWrittenPartsRefusesWhatReadingThemRefuses) {
    const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    // Elements nested levels deep inside the root.
    const auto nested = [](int levels) {
        std::string markup;
        for (int i = 0; i < levels; ++i)
            markup += "<w:r>";
        for (int i = 0; i < levels; ++i)
            markup += "</w:r>";
        return markup;
    };
    const struct {
        std::string Content;  // inside the root
        bool Refused;
    } cases[] = {
        {"<w:p a=\"1\" b='2'/><w:t xml:space=\"preserve\"> x &amp; &lt;y&gt; &#65;</w:t>"
         "<!-- a <b> --><?pi x > y?><![CDATA[ <a> & ]]><w:p ></w:p >",
         false},
        {"<w:p><w:r></w:p></w:r>", true},
        {"<w:p><w:r>", true},
        {"<w:p></w:q>", true},
        {"<w:bad name< />", true},
        {"<w:p a=1/>", true},
        {"<w:p a=\"1\"b=\"2\"/>", true},
        {"<w:p a=\"1/>", true},
        {"<w:p/ >", true},
        {"<!-- open", true},
        {"<![CDATA[ open", true},
        {"<?pi open", true},
        {"<1/>", true},
        {"a &co; b", true},
        {"<w:p a=\"&co;\"/>", true},
        {"<p:a xmlns:p=\"urn:a\"><p:b xmlns:p=\"urn:b\"/></p:a>", true},
        {"<p:a xmlns:p=\"urn:a\"><p:b xmlns:p=\"urn:a\"/></p:a>", false},
        {"<x:a xmlns:x=\"" + w + "\" xmlns:y=\"" + w + "\"/>", true},
        {nested(999), false},
        {nested(1000), true},
    };
    for (const auto& tested : cases) {
        for (const std::string& bytes :
             {"<?xml version=\"1.0\"?>\r\n<w:hdr xmlns:w=\"" + w + "\">" + tested.Content +
                  "</w:hdr><!-- after -->",
              // Twice over with other declarations: what one part's check remembers of its
              // declarations decides nothing for the next.
              "<w:hdr xmlns:w=\"" + w + "\" xmlns:p=\"urn:a\">" + tested.Content + "</w:hdr>"}) {
            std::string read, checked;
            try {
                XmlPart part("word/header1.xml", bytes);
            } catch (const EngineError& error) {
                read = error.what();
            }
            try {
                CheckWrittenXml("word/header1.xml", bytes);
            } catch (const EngineError& error) {
                checked = error.what();
            }
            EXPECT_EQ(!read.empty(), tested.Refused) << bytes.substr(0, 300) << read;
            EXPECT_EQ(!checked.empty(), tested.Refused) << bytes.substr(0, 300);
            if (!checked.empty()) {
                EXPECT_NE(checked.find("/word/header1.xml"), std::string::npos) << checked;
            }
        }
    }
    for (const char* bytes : {"", "<!-- only -->", "text", "<w:a/></w:a>"}) {
        EXPECT_THROW(CheckWrittenXml("word/header1.xml", bytes), EngineError) << bytes;
        EXPECT_THROW(XmlPart("word/header1.xml", bytes), EngineError) << bytes;
    }
}

// An entity reference a document type declaration would define is refused, wherever in the
// part it stands, unless a comment, CDATA section or processing instruction holds it as it is.
TEST(MarkupKeptTest, OnlyEntitiesOutsideVerbatimSectionsAreRefused) {
    const struct {
        const char* Content;
        bool Refused;
    } cases[] = {
        {"&amp;&lt;&gt;&apos;&quot;&#x41;&#65;", false},
        {"<w:t>a &co; b</w:t>", true},
        {"<!-- &co; --><![CDATA[ &co; ]]><?pi &co;?>", false},
        {"<!-- &co; --><w:t>&co;</w:t>", true},
        {"<![CDATA[ x ]]><?pi?><!-- c --><w:t>&amp;</w:t><w:t>&co;</w:t>", true},
        {"<!-- comment -->><w:t>&amp; &#10;</w:t><!-- &co; -->", false},
        {"<w:t a=\"&co;\"/>", true},
    };
    for (const auto& tested : cases) {
        const std::string bytes = std::string("<?xml version=\"1.0\"?><w:r xmlns:w=\"urn:w\">") +
                                  tested.Content + "</w:r>";
        bool refused = false;
        try {
            XmlPart part("word/document.xml", bytes);
        } catch (const EngineError& error) {
            refused = std::string(error.what()).find("实体") != std::string::npos;
        }
        EXPECT_EQ(refused, tested.Refused) << tested.Content;
    }
}

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kV = "urn:schemas-microsoft-com:vml";
constexpr const char* kPackageRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kContentTypes =
    "http://schemas.openxmlformats.org/package/2006/content-types";

// The namespace a prefixed name of node stands for, as a namespace-aware reader resolves it.
std::string NamespaceOf(pugi::xml_node node, const std::string& name) {
    const auto colon = name.find(':');
    const std::string declaration =
        colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
    for (; node; node = node.parent()) {
        if (pugi::xml_attribute bound = node.attribute(declaration.c_str()))
            return bound.value();
    }
    return "";
}

pugi::xml_node Parsed(pugi::xml_document& document, const std::string& bytes) {
    EXPECT_TRUE(document.load_string(bytes.c_str())) << bytes;
    return document.document_element();
}

// A package written with prefixes of its own: what a generator (ns0:), another library (a
// prefixed relationships root) or an early Office 2010 preview wrote.
std::vector<std::pair<std::string, std::string>> OwnPrefixPackage(const std::string& body,
                                                                  const std::string& header) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    return {
        {"[Content_Types].xml",
         std::string("<ct:Types xmlns:ct=\"") + kContentTypes +
             "\"><ct:Default Extension=\"rels\" ContentType=\"application/"
             "vnd.openxmlformats-package.relationships+xml\"/><ct:Default Extension=\"xml\" "
             "ContentType=\"application/xml\"/><ct:Override PartName=\"/word/document.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml."
             "document.main+xml\"/><ct:Override PartName=\"/word/header1.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml."
             "header+xml\"/></ct:Types>"},
        {"_rels/.rels", std::string("<pr:Relationships xmlns:pr=\"") + kPackageRelationships +
                            "\"><pr:Relationship Id=\"rId1\" Type=\"" + rel +
                            "officeDocument\" Target=\"word/document.xml\"/></pr:Relationships>"},
        {"word/_rels/document.xml.rels",
         std::string("<pr:Relationships xmlns:pr=\"") + kPackageRelationships +
             "\"><pr:Relationship Id=\"rId7\" Type=\"" + rel +
             "header\" Target=\"header1.xml\"/></pr:Relationships>"},
        {"word/document.xml", body},
        {"word/header1.xml", header},
    };
}

const std::string kOwnBody =
    std::string("<ns0:document xmlns:ns0=\"") + kW +
    "\" xmlns:r=\"urn:example:review\" xmlns:rel=\"" + kR +
    "\" xmlns:wps=\"http://schemas.microsoft.com/office/word/2008/6/28/wordprocessingShape\">"
    "<ns0:body><ns0:p r:mark=\"1\"><ns0:r><ns0:t xml:space=\"preserve\">正文 </ns0:t></ns0:r>"
    "</ns0:p><ns0:sectPr><ns0:headerReference ns0:type=\"default\" rel:id=\"rId7\"/>"
    "<ns0:pgSz ns0:w=\"11906\" ns0:h=\"16838\"/><ns0:titlePg/></ns0:sectPr></ns0:body>"
    "</ns0:document>";
const std::string kOwnHeader =
    std::string("<h:hdr xmlns:h=\"") + kW + "\" xmlns:x=\"" + kV +
    "\"><h:p><h:r><h:pict><x:shape style=\"position:absolute;width:100pt;height:50pt\">"
    "<x:textpath string=\"OLD\"/></x:shape></h:pict></h:r><h:r><h:t>页眉</h:t></h:r></h:p>"
    "</h:hdr>";

// Namespaces are told by their names, not their prefixes: such a package is read as any
// other, untouched markup comes back as it was, and what the engine writes into its parts
// uses their prefixes ("rel" for relationships in this main part, whose "r" stands for
// another namespace).
TEST(MarkupKeptTest, PartsWithPrefixesOfTheirOwnAreReadAndWrittenInThem) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    WriteZip(path, OwnPrefixPackage(kOwnBody, kOwnHeader));
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    auto sections = document->Sections();
    ASSERT_EQ(sections->Count(), 1);
    EXPECT_FLOAT_EQ(sections->Item(1)->PageSetup()->PageWidth(), 595.3f);
    auto headerShapes = sections->Item(1)->Headers()->Item(1)->Shapes();
    ASSERT_EQ(headerShapes->Count(), 1);
    EXPECT_EQ(headerShapes->Item(1)->Type(), 15);
    headerShapes->Item(1)->Delete();
    // The first page shows a header of its own, which the section does not have yet.
    sections->Item(1)->Range()->Select();
    application->ActiveWindow()->View()->SetSeekView(word::wdSeekCurrentPageHeader);
    application->Selection()->HeaderFooter()->Shapes()->AddTextEffect(
        word::msoTextEffect1, "新", "Arial", 1, false, false, 0, 0);
    document->Close(true);

    auto saved = ReadZip(path);
    // The header: the old WordArt gone, the new one in the header's own prefixes.
    const std::string& header = saved.at("word/header1.xml");
    EXPECT_EQ(header.find("OLD"), std::string::npos) << header;
    EXPECT_NE(header.find("<h:r><h:t>页眉</h:t></h:r>"), std::string::npos) << header;
    EXPECT_EQ(header.find("<w:"), std::string::npos) << header;

    // The main part: untouched markup as it was, the header reference in ns0 with a
    // relationships prefix of its own.
    const std::string& body = saved.at("word/document.xml");
    const std::string untouched = kOwnBody.substr(0, kOwnBody.find("<ns0:sectPr>"));
    EXPECT_EQ(body.substr(0, untouched.size()), untouched);
    pugi::xml_document main;
    const pugi::xml_node root = Parsed(main, body);
    const pugi::xml_node sectPr = root.child("ns0:body").child("ns0:sectPr");
    ASSERT_TRUE(sectPr) << body;
    const pugi::xml_node first = sectPr.find_child_by_attribute("ns0:type", "first");
    EXPECT_STREQ(first.name(), "ns0:headerReference") << body;
    const std::string id = first.attribute("rel:id").value();
    EXPECT_NE(saved.at("word/_rels/document.xml.rels").find("<pr:Relationship Id=\"" + id + "\""),
              std::string::npos);
    EXPECT_EQ(NamespaceOf(root, "r:x"), "urn:example:review");

    // The relationships and content types: their prefixed roots kept, new entries in them.
    for (const char* part : {"word/_rels/document.xml.rels", "[Content_Types].xml"}) {
        pugi::xml_document xml;
        const pugi::xml_node top = Parsed(xml, saved.at(part));
        for (pugi::xml_node child : top.children()) {
            EXPECT_EQ(NamespaceOf(child, child.name()), NamespaceOf(top, top.name())) << part;
            EXPECT_NE(std::string(child.name()).find(':'), std::string::npos) << saved.at(part);
        }
    }
    // And all of it reads back.
    EXPECT_NE(saved.at("word/header2.xml").find("新"), std::string::npos);
    auto again = application->Documents()->Open(path, "");
    EXPECT_EQ(again->Sections()->Item(1)->Headers()->Item(1)->Shapes()->Count(), 1);
    again->Close(false);
}

// A prefix the engine needs that the part uses for another namespace: the engine declares one
// of its own that clashes with none of the part's.
TEST(MarkupKeptTest, APrefixThePartUsesOtherwiseIsNotTaken) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    const std::string body =
        std::string("<ns0:document xmlns:ns0=\"") + kW +
        "\" xmlns:r=\"urn:example:review\" xmlns:r_1=\"urn:example:other\"><ns0:body><ns0:p "
        "r:mark=\"1\" r_1:mark=\"2\"/><ns0:sectPr/></ns0:body></ns0:document>";
    auto package = OwnPrefixPackage(body, kOwnHeader);
    package.erase(package.end() - 1);  // no header yet
    WriteZip(path, package);
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    AddWordArt(*document);
    document->Close(true);

    const std::string saved = ReadZip(path).at("word/document.xml");
    pugi::xml_document xml;
    const pugi::xml_node root = Parsed(xml, saved);
    const pugi::xml_node paragraph = root.child("ns0:body").child("ns0:p");
    EXPECT_EQ(NamespaceOf(paragraph, "r:mark"), "urn:example:review") << saved;
    EXPECT_EQ(NamespaceOf(paragraph, "r_1:mark"), "urn:example:other") << saved;
    const pugi::xml_node reference = root.child("ns0:body").child("ns0:sectPr").first_child();
    ASSERT_STREQ(reference.name(), "ns0:headerReference") << saved;
    const pugi::xml_attribute id = reference.last_attribute();
    EXPECT_EQ(NamespaceOf(reference, id.name()), kR) << saved;
    EXPECT_STRNE(id.name(), "r:id");
}

// The prefixes a Choice requires are the part's own: the Choice is taken when the engine knows
// what they stand for. A floating WordArt with a VML text box as its fallback reports 15 when
// its Choice is taken, 17 when the fallback is.
TEST(MarkupKeptTest, AChoiceRequiresThePartsOwnPrefixes) {
    const std::string wps = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
    const std::string preview =
        "http://schemas.microsoft.com/office/word/2008/6/28/wordprocessingShape";
    const struct {
        const char* Case;
        std::string Prefix, Uri;
        int Type;
    } cases[] = {
        {"the 2010 shapes under a prefix of the part's own", "ns5", wps, 15},
        {"wps bound to the shapes of the 2010 preview", "wps", preview, 17},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const std::string path = folder.Path("a.docx");
        const std::string p = c.Prefix;
        DocxBuilder()
            .Body("<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"" + p +
                  "\"><w:drawing><wp:anchor><wp:extent cx=\"1800000\" cy=\"1080000\"/>"
                  "<wp:docPr id=\"1\" name=\"s\"/><a:graphic><a:graphicData uri=\"" +
                  c.Uri + "\"><" + p + ":wsp><" + p + ":bodyPr fromWordArt=\"1\"/></" + p +
                  ":wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
                  "<mc:Fallback><w:pict><v:shape style=\"position:absolute;width:141.75pt;"
                  "height:85.05pt\"><v:textbox/></v:shape></w:pict></mc:Fallback>"
                  "</mc:AlternateContent></w:r></w:p>")
            .Write(path);
        auto parts = ReadZip(path);
        std::string& main = parts["word/document.xml"];
        const std::string usual = " xmlns:wps=\"" + wps + "\"";
        main.replace(main.find(usual), usual.size(), " xmlns:" + p + "=\"" + c.Uri + "\"");
        WriteZip(path, {parts.begin(), parts.end()});
        auto application = NewApplication();
        auto document = application->Documents()->Open(path, "");
        ASSERT_EQ(document->Shapes()->Count(), 1) << c.Case;
        EXPECT_EQ(document->Shapes()->Item(1)->Type(), c.Type) << c.Case;
        document->Close(false);
    }
}

}  // namespace
}  // namespace inkveil::testing
