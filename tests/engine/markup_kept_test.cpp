// Markup the engine does not parse is kept as it was, and nothing is saved that the engine
// could not read back.
#include <gtest/gtest.h>

#include "engine/docx_fixture.h"
#include "engine/package/package.h"
#include "watermark/word.h"

namespace inkveil::engine::testing {
namespace {

void AddWordArt(word::Document& document) {
    document.Sections()->Item(1)->Headers()->Item(1)->Shapes()->AddTextEffect(
        word::msoTextEffect1, "x", "Arial", 1, false, false, 0, 0);
}

// A document type declaration with an internal subset (declarations, a comment and literals
// holding ">" and "]"), whose entities the part does not use, comes back byte for byte.
TEST(MarkupKeptTest, ADocumentTypeDeclarationKeepsEveryByte) {
    TempFolder folder;
    const std::string path = folder.File("a.docx");
    DocxBuilder().Body("<w:p><w:r><w:t>正文</w:t></w:r></w:p>").Write(path);
    auto parts = ReadZip(path);
    std::string& main = parts["word/document.xml"];
    const std::string doctype =
        "<!DOCTYPE w:document [\n<!ENTITY co \"Exa>mple]\">\n<!-- a > comment ] -->\n"
        "<!ATTLIST w:p w:x CDATA '>'>\n]>\n";
    main.insert(main.find("<w:document"), doctype);
    const std::string prolog = main.substr(0, main.find("<w:document"));
    WriteZip(path, {parts.begin(), parts.end()});

    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    AddWordArt(*document);
    document->Close(true);

    const std::string saved = ReadZip(path).at("word/document.xml");
    EXPECT_EQ(saved.substr(0, prolog.size()), prolog);
    EXPECT_NE(saved.find("<w:headerReference"), std::string::npos);
    // And it reads back.
    application->Documents()->Open(path, "")->Close(false);
}

// A part the engine changed is parsed again before the original is replaced; one that does
// not parse fails the document and the original stays as it was.
TEST(MarkupKeptTest, APartThatDoesNotReadBackFailsTheSave) {
    TempFolder folder;
    const std::string path = folder.File("a.docx");
    DocxBuilder().Write(path);
    const std::string before = ReadFile(path);
    auto package = Package::Open(path);
    XmlPart& main = package->Xml("word/document.xml");
    main.Root().append_child("w:bad name<");  // serialized as markup no parser accepts
    main.MarkChanged();
    try {
        package->SaveAndClose();
        FAIL() << "saved";
    } catch (const word::AutomationError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("/word/document.xml"), std::string::npos) << message;
        EXPECT_NE(message.find("原文件未改动"), std::string::npos) << message;
    }
    EXPECT_EQ(ReadFile(path), before);
}

}  // namespace
}  // namespace inkveil::engine::testing
