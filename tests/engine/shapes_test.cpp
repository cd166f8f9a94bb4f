// Finding, measuring and deleting shapes; the relationships and media they leave behind.
#include <gtest/gtest.h>

#include <vector>

#include "engine/docx_fixture.h"

namespace inkveil::testing {
namespace {

// Sizes in EMU, 360000 to the centimetre and 12700 to the point: 1800000 by 1080000 is 5 cm by 3
// cm, or 141.73 by 85.04 pt.
std::string Extent(long cx, long cy) {
    return "<wp:extent cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/>";
}

std::string Graphic(const std::string& uri, const std::string& content) {
    return "<a:graphic><a:graphicData uri=\"" + uri + "\">" + content +
           "</a:graphicData></a:graphic>";
}

const std::string kPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";

// Returns the picture already wrapped in its a:graphic, ready to be handed to Anchor or Inline.
// The argument is the blip's attribute, r:embed or r:link.
std::string Picture(const std::string& blip) {
    return Graphic(kPic, "<pic:pic><pic:blipFill><a:blip " + blip + "/></pic:blipFill></pic:pic>");
}

std::string Run(const std::string& content) {
    return "<w:r>" + content + "</w:r>";
}

// A floating shape. The id ends up in wp:docPr, where the deletion test looks for it in the saved
// body to tell which shapes are left.
std::string Anchor(int id, long cx, long cy, const std::string& graphic) {
    return "<w:drawing><wp:anchor behindDoc=\"0\" simplePos=\"0\" relativeHeight=\"1\" "
           "locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>" +
           Extent(cx, cy) + "<wp:wrapNone/><wp:docPr id=\"" + std::to_string(id) +
           "\" name=\"s\"/>" + graphic + "</wp:anchor></w:drawing>";
}

// The inline counterpart of Anchor: the same extent and docPr, but no position, so it belongs to
// InlineShapes.
std::string Inline(int id, long cx, long cy, const std::string& graphic) {
    return "<w:drawing><wp:inline>" + Extent(cx, cy) + "<wp:docPr id=\"" + std::to_string(id) +
           "\" name=\"s\"/>" + graphic + "</wp:inline></w:drawing>";
}

// One shape of every kind the operations tell apart, with sizes of 5 cm by 3 cm.
std::string EveryKind() {
    // A text box as Word 2010 writes it, in DrawingML with a VML fallback. Its two sizes disagree,
    // which does no harm because no test measures it; deleting it has to take both branches.
    const std::string textBox =
        "<mc:AlternateContent><mc:Choice Requires=\"wps\">" +
        Anchor(3, 100, 100,
               Graphic("http://schemas.microsoft.com/office/word/2010/wordprocessingShape",
                       "<wps:wsp><wps:txbx/><wps:bodyPr/></wps:wsp>")) +
        "</mc:Choice><mc:Fallback><w:pict><v:shape style=\"position:absolute;width:10pt;"
        "height:10pt\"><v:textbox/></v:shape></w:pict></mc:Fallback></mc:AlternateContent>";
    // The tests address these shapes by position, so the order matters. Floating, in the first
    // paragraph: picture, linked picture, text box, WordArt, group. Inline, in the second:
    // DrawingML picture, VML picture, chart. The tests that use this body add relationships for
    // rIdImg and rIdImg2 but none for rIdLink or rIdChart, so the linked picture and the chart
    // have to be recognised from the markup.
    return "<w:p>" + Run(Anchor(1, 1800000, 1080000, Picture("r:embed=\"rIdImg\""))) +
           Run(Anchor(2, 100, 100, Picture("r:link=\"rIdLink\""))) + Run(textBox) +
           Run("<w:t>text</w:t>" +
               std::string("<w:pict><v:shape style=\"position:absolute;width:2in;height:36pt\">"
                           "<v:textpath string=\"WordArt\"/></v:shape></w:pict>")) +
           Run(Anchor(4, 100, 100,
                      Graphic("http://schemas.microsoft.com/office/word/2010/wordprocessingGroup",
                              "<wpg:wgp/>"))) +
           "</w:p><w:p>" + Run(Inline(5, 1800000, 1080000, Picture("r:embed=\"rIdImg\""))) +
           Run("<w:pict><v:shape style=\"width:141.75pt;height:85.05pt\"><v:imagedata "
               "r:id=\"rIdImg2\"/></v:shape></w:pict>") +
           Run(Inline(7, 100, 100,
                      Graphic("http://schemas.openxmlformats.org/drawingml/2006/chart",
                              "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/"
                              "2006/chart\" r:id=\"rIdChart\"/>"))) +
           "</w:p>";
}

// Reads types and sizes without changing anything: first the floating shapes, then the inline
// ones, each collection counted from 1 in document order.
TEST(ShapesTest, TypesAndSizesAsWordReportsThem) {
    ScratchFolder folder;
    DocxBuilder()
        .Body(EveryKind())
        .Related("word/media/image1.png", "rIdImg", "image", "png")
        .Related("word/media/image2.png", "rIdImg2", "image", "png")
        .Write(folder.Path("a.docx"));
    auto application = NewApplication();
    auto document = application->Documents()->Open(folder.Path("a.docx"), "");

    auto shapes = document->Shapes();
    std::vector<int> types;
    for (int i = 1; i <= shapes->Count(); ++i)
        types.push_back(shapes->Item(i)->Type());
    // In the order of EveryKind(): 13 embedded picture, 11 linked picture, 17 text box, 15
    // WordArt, 6 group.
    EXPECT_EQ(types, (std::vector<int>{13, 11, 17, 15, 6}));
    EXPECT_NEAR(shapes->Item(1)->Width(), 141.73, 0.01);
    EXPECT_NEAR(shapes->Item(1)->Height(), 85.04, 0.01);
    // The WordArt's style says 2in by 36pt. Inches have to be converted, 2 × 72 = 144, while
    // points are taken as they are.
    EXPECT_FLOAT_EQ(shapes->Item(4)->Width(), 144);
    EXPECT_FLOAT_EQ(shapes->Item(4)->Height(), 36);

    auto inlines = document->InlineShapes();
    std::vector<int> inlineTypes;
    for (int i = 1; i <= inlines->Count(); ++i)
        inlineTypes.push_back(inlines->Item(i)->Type());
    // An embedded picture is 3 here, whether written in DrawingML or in VML, against 13 among the
    // floating shapes. The chart is 12.
    EXPECT_EQ(inlineTypes, (std::vector<int>{3, 3, 12}));
    EXPECT_FLOAT_EQ(inlines->Item(2)->Width(), 141.75f);
    EXPECT_FLOAT_EQ(inlines->Item(2)->Height(), 85.05f);
    // There are three inline shapes, so 4 is one past the end and must throw rather than return an
    // empty object.
    EXPECT_THROW(inlines->Item(4), word::AutomationError);
}

// The prefix ve is bound to the namespace usually written mc, so ve:AlternateContent means the
// same thing: two forms of one shape, to be counted once and deleted together.
TEST(ShapesTest, Word2007sCompatibilityPrefixIsUnderstood) {
    ScratchFolder folder;
    DocxBuilder()
        .RootNamespaces("xmlns:ve=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"")
        .Body("<w:p><w:r><ve:AlternateContent><ve:Choice Requires=\"wps\">" +
              Anchor(1, 100, 100, Picture("r:embed=\"rIdImg\"")) +
              "</ve:Choice><ve:Fallback><w:pict><v:shape style=\"position:absolute\"><v:imagedata "
              "r:id=\"rIdImg\"/></v:shape></w:pict></ve:Fallback></ve:AlternateContent></w:r>"
              "</w:p>")
        .Related("word/media/image1.png", "rIdImg", "image", "png")
        .Write(folder.Path("a.docx"));
    auto application = NewApplication();
    auto document = application->Documents()->Open(folder.Path("a.docx"), "");
    ASSERT_EQ(document->Shapes()->Count(), 1);
    document->Shapes()->Item(1)->Delete();
    document->Close(true);
    // Copied rather than bound by reference into the map: ReadZip returns a temporary, which is
    // gone at the end of this statement.
    const std::string body = ReadZip(folder.Path("a.docx"))["word/document.xml"];
    // Searched without a prefix, so that the element would be found whether it was left as ve or
    // rewritten as mc.
    EXPECT_EQ(body.find("AlternateContent"), std::string::npos);  // deleted whole
    EXPECT_EQ(body.find("v:imagedata"), std::string::npos);
}

// Deletes three shapes that differ in what they leave behind: the text box refers to no part, the
// floating picture shares image1 with an inline one, and the VML picture is the sole user of
// image2. The saved package must have lost image2 and kept image1.
TEST(ShapesTest, DeletingRemovesTheShapeAndWhatOnlyItUsed) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    DocxBuilder()
        .Body(EveryKind())
        .Related("word/media/image1.png", "rIdImg", "image", "png")
        .Related("word/media/image2.png", "rIdImg2", "image", "png")
        .Write(path);
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    auto shapes = document->Shapes();
    shapes->Item(3)->Delete();  // the text box in mc:AlternateContent
    // The collection was fetched before the deletion and must reflect it. Item 3 went first, so
    // the picture is still Item(1).
    EXPECT_EQ(shapes->Count(), 4);
    // Kept in a variable because the deleted shape is used once more below, where it must throw
    // instead of reporting an old width.
    auto first = shapes->Item(1);
    first->Delete();  // the floating picture; the inline one still shows image1
    EXPECT_THROW(first->Width(), word::AutomationError);
    document->InlineShapes()->Item(2)->Delete();  // the only user of image2
    EXPECT_EQ(document->InlineShapes()->Count(), 2);
    document->Close(true);

    auto parts = ReadZip(path);
    const std::string& body = parts["word/document.xml"];
    EXPECT_EQ(body.find("mc:AlternateContent"), std::string::npos);
    EXPECT_EQ(body.find("v:textbox"), std::string::npos);
    EXPECT_NE(body.find("<w:t>text</w:t>"), std::string::npos);  // a run with text stays
    // Shapes 1 and 5 show the same image through the same rIdImg. The floating one is gone and the
    // inline one remains, which is why image1.png and its relationship have to stay.
    EXPECT_EQ(body.find("docPr id=\"1\""), std::string::npos);
    EXPECT_NE(body.find("docPr id=\"5\""), std::string::npos);
    EXPECT_EQ(parts.count("word/media/image1.png"), 1u);
    EXPECT_EQ(parts.count("word/media/image2.png"), 0u);
    const std::string& relationships = parts["word/_rels/document.xml.rels"];
    // The closing quote matters: without it, rIdImg would also match rIdImg2 and the check would
    // hold even if the wrong relationship had been removed.
    EXPECT_NE(relationships.find("rIdImg\""), std::string::npos);
    EXPECT_EQ(relationships.find("rIdImg2"), std::string::npos);
}

// The shapes of a header are reached through the selection, as a macro would reach them. The
// collection spans headers and footers: the logo sits in header1.xml and the line in footer1.xml,
// yet both are found, and deleting them has to change both parts.
TEST(ShapesTest, AHeadersShapesAreThoseOfEveryHeaderAndFooter) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    // A VML line has no width or height in its style, just its end points. It is placed in the
    // footer to show that the header's collection reaches that far.
    const std::string line =
        "<w:p><w:r><w:pict><v:line style=\"position:absolute\" from=\"0,0\" to=\"10pt,0\"/>"
        "</w:pict></w:r></w:p>";
    // The logo shares its paragraph with a run of text, which must outlive it.
    const std::string logo = "<w:p><w:r>" + Anchor(9, 100, 100, Picture("r:embed=\"rIdLogo\"")) +
                             "</w:r><w:r><w:t>页眉</w:t></w:r></w:p>";
    // logo.png is the target of two relationships: rIdLogoUnused in the document and rIdLogo in
    // the header. Its target there, media/logo.png, is relative to word/, so both lead to the same
    // part.
    DocxBuilder()
        .Body(
            "<w:p/><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
            "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/></w:sectPr>")
        .Header("header1.xml", "rIdH", logo)
        .Footer("footer1.xml", "rIdF", line)
        .Related("word/media/logo.png", "rIdLogoUnused", "image", "png")
        .RelationshipsOf("word/header1.xml",
                         "<Relationship Id=\"rIdLogo\" Type=\"http://schemas.openxmlformats.org/"
                         "officeDocument/2006/relationships/image\" Target=\"media/logo.png\"/>")
        .Write(path);
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    // The selection is first placed in the section and then moved to its header by the view.
    // selection->HeaderFooter() below depends on both steps.
    document->Sections()->Item(1)->Range()->Select();
    application->ActiveWindow()->View()->SetSeekView(word::wdSeekCurrentPageHeader);
    auto selection = application->Selection();
    auto shapes = selection->HeaderFooter()->Shapes();
    ASSERT_EQ(shapes->Count(), 2);
    // Counts down because a deletion renumbers the shapes behind it. Counting up from 1, the
    // second shape would become Item(1) and Item(2) would no longer exist.
    for (int i = shapes->Count(); i >= 1; --i) {
        shapes->Item(i)->Select();
        selection->Delete();
    }
    EXPECT_EQ(shapes->Count(), 0);
    EXPECT_THROW(selection->Delete(), word::AutomationError);  // no shape: text is never deleted
    // A shape added shows in the collection, and in a collection got from any section.
    shapes->AddTextEffect(word::msoTextEffect1, "W", "SimSun", 10, false, false, 0, 0);
    EXPECT_EQ(shapes->Count(), 1);
    // Fetches the collection anew, to show that the shape belongs to the document and not just to
    // the object it was added through.
    EXPECT_EQ(selection->HeaderFooter()->Shapes()->Count(), 1);
    shapes->Item(1)->Delete();
    EXPECT_EQ(shapes->Count(), 0);
    document->Close(true);

    auto parts = ReadZip(path);
    EXPECT_NE(parts["word/header1.xml"].find("<w:t>页眉</w:t>"), std::string::npos);
    EXPECT_EQ(parts["word/footer1.xml"].find("v:line"), std::string::npos);
    // The document itself still refers to the logo, so the image stays.
    EXPECT_EQ(parts.count("word/media/logo.png"), 1u);
    // Relationships belong to the part that holds them: the header's own goes with its shape even
    // though the image stays for the document.
    EXPECT_EQ(parts["word/_rels/header1.xml.rels"].find("rIdLogo"), std::string::npos);
}

// A shape's markup is written at the save; one added and deleted before it still takes its
// picture and relationship with it.
TEST(ShapesTest, APictureAddedAndDeletedBeforeTheSaveLeavesNothingBehind) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    DocxBuilder()
        .Body("<w:p/><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>")
        .Header("header1.xml", "rIdH", "<w:p><w:r><w:t>页眉</w:t></w:r></w:p>")
        .Write(path);
    const std::string logo = folder.Path("logo.gif");
    // The length of 13 is needed because the literal contains zero bytes. Without it the string
    // would end before the first of them, after seven characters.
    WriteFile(logo, std::string("GIF89a\x40\x00\x20\x00\x80\0\0", 13) + std::string(64, '\0'));
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    // Here the header's shapes are reached directly from the section, without the selection and
    // the view used in the test above.
    auto headerShapes = document->Sections()->Item(1)->Headers()->Item(1)->Shapes();
    // Done once in the header and once in the body, since each part has its own relationships that
    // could be left over.
    headerShapes->AddPicture(logo, false, true)->Delete();
    document->Shapes()->AddPicture(logo, false, true)->Delete();
    document->Close(true);

    auto parts = ReadZip(path);
    // No part under word/media was added to this package, so whatever is found there came from the
    // two deleted pictures.
    for (const auto& [name, bytes] : parts)
        EXPECT_FALSE(name.starts_with("word/media/")) << name;
    EXPECT_EQ(parts["word/_rels/document.xml.rels"].find("relationships/image"), std::string::npos);
    // Both outcomes are accepted: the header without a relationships part, or with one that no
    // longer mentions an image.
    if (parts.count("word/_rels/header1.xml.rels") != 0) {
        EXPECT_EQ(parts["word/_rels/header1.xml.rels"].find("relationships/image"),
                  std::string::npos);
    }
    EXPECT_EQ(parts["word/header1.xml"].find("v:shape"), std::string::npos);
    EXPECT_NE(parts["word/header1.xml"].find("<w:t>页眉</w:t>"), std::string::npos);
}

// Hiding the background's fill is expected to remove w:background from the document and
// w:displayBackgroundShape from the settings. The default tab stop stands next to that setting to
// show that its neighbours are left alone.
TEST(ShapesTest, ClearingTheBackgroundRemovesItAndTheSettingThatShowsIt) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    DocxBuilder()
        .Background("<w:background w:color=\"FFFF00\"/>")
        .Settings("<w:displayBackgroundShape/><w:defaultTabStop w:val=\"420\"/>")
        .Write(path);
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    document->Background()->Fill()->SetVisible(false);
    // The way back is closed: showing the fill again must throw, and so must asking for the
    // background's width. Neither failure may prevent the save that follows.
    EXPECT_THROW(document->Background()->Fill()->SetVisible(true), word::AutomationError);
    EXPECT_THROW(document->Background()->Width(), word::AutomationError);
    document->Close(true);
    auto parts = ReadZip(path);
    EXPECT_EQ(parts["word/document.xml"].find("w:background"), std::string::npos);
    EXPECT_EQ(parts["word/settings.xml"].find("displayBackgroundShape"), std::string::npos);
    EXPECT_NE(parts["word/settings.xml"].find("w:defaultTabStop"), std::string::npos);
}

}  // namespace
}  // namespace inkveil::testing
