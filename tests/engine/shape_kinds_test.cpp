// Shape kinds beyond pictures: charts, groups, OLE objects, linked pictures and DrawingML
// WordArt; what each reports and what deleting it takes with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/docx_fixture.h"

namespace inkveil::testing {
namespace {

// Ends in a slash so that a case can append the last word of a relationship type: kRelBase +
// "package" is the type under which a chart names its embedded workbook.
const std::string kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Both arguments go in unescaped, so content must already be well-formed markup. The uri says what
// kind of graphic it holds and has to agree with the element inside.
std::string Graphic(const std::string& uri, const std::string& content) {
    return "<a:graphic><a:graphicData uri=\"" + uri + "\">" + content +
           "</a:graphicData></a:graphic>";
}

// wp:anchor is what makes the shape floating. The extent is in EMU, 12700 to the point: 1800000 /
// 12700 = 141.73 pt wide and 1080000 / 12700 = 85.04 pt high, the figures the test below expects.
// The docPr id is fixed at 1, so two anchors in one body would share an id.
std::string Anchor(const std::string& graphic) {
    return "<w:drawing><wp:anchor behindDoc=\"0\" simplePos=\"0\" relativeHeight=\"1\" "
           "locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
           "<wp:extent cx=\"1800000\" cy=\"1080000\"/><wp:wrapNone/><wp:docPr id=\"1\" "
           "name=\"s\"/>" +
           graphic + "</wp:anchor></w:drawing>";
}

// Takes the attribute of a:blip as text, so that the caller decides between r:embed, a picture
// stored in the package, and r:link, one that is referred to.
std::string Picture(const std::string& blip) {
    return "<pic:pic><pic:blipFill><a:blip " + blip + "/></pic:blipFill></pic:pic>";
}

// The c prefix is declared on the element itself and needs nothing from the document's root. The
// r:id has to match the relationship the case adds, here rIdChart.
std::string Chart() {
    return Anchor(Graphic("http://schemas.openxmlformats.org/drawingml/2006/chart",
                          "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/"
                          "chart\" r:id=\"rIdChart\"/>"));
}

// One shape written twice, as DrawingML and as VML, and both branches name rIdImg. Deleting the
// group has to take the whole mc:AlternateContent: a fallback left behind would go on referring to
// the image.
std::string Group() {
    return "<mc:AlternateContent><mc:Choice Requires=\"wpg\">" +
           Anchor(Graphic("http://schemas.microsoft.com/office/word/2010/wordprocessingGroup",
                          "<wpg:wgp><wpg:cNvGrpSpPr/><wpg:grpSpPr/>" +
                              Picture("r:embed=\"rIdImg\"") + "</wpg:wgp>")) +
           "</mc:Choice><mc:Fallback><w:pict><v:group style=\"position:absolute;width:141.75pt;"
           "height:85.05pt\"><v:shape style=\"position:absolute\"><v:imagedata r:id=\"rIdImg\"/>"
           "</v:shape></v:group></w:pict></mc:Fallback></mc:AlternateContent>";
}

// Names two relationships, the preview through v:imagedata and the object's data through
// o:OLEObject, and both must go with it. The style has no position:absolute, which is why the
// cases count it as inline.
std::string OleObject() {
    return "<w:object><v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\"/><v:shape "
           "type=\"#_x0000_t75\" style=\"width:141.75pt;height:85.05pt\" o:ole=\"\">"
           "<v:imagedata r:id=\"rIdPreview\"/></v:shape><o:OLEObject Type=\"Embed\" "
           "ProgID=\"Package\" r:id=\"rIdOle\"/></w:object>";
}

// A DrawingML shape with text, as Word 2010 and later write WordArt, text boxes and drawn
// shapes alike: the body properties tell them apart.
std::string ShapeWithText(const std::string& bodyProperties, bool textBox = true) {
    // Leaving the text out affects the Choice alone; the fallback below keeps its v:textbox. The
    // drawn shape is expected to be type 1 all the same, not the 17 of a text box, so the type has
    // to come from the Choice.
    const std::string text = textBox ? "<wps:txbx><w:txbxContent><w:p><w:r><w:t>DRAFT</w:t></w:r>"
                                       "</w:p></w:txbxContent></wps:txbx>"
                                     : "";
    // The body properties decide the rest: a warp such as textPlain, or fromWordArt="1", gives
    // type 15, while the warp textNoShape leaves a text box at 17.
    return "<mc:AlternateContent><mc:Choice Requires=\"wps\">" +
           Anchor(Graphic("http://schemas.microsoft.com/office/word/2010/wordprocessingShape",
                          "<wps:wsp>" + text + bodyProperties + "</wps:wsp>")) +
           "</mc:Choice><mc:Fallback><w:pict><v:shapetype id=\"_x0000_t202\" "
           "coordsize=\"21600,21600\"/><v:shape type=\"#_x0000_t202\" style=\"position:absolute;"
           "width:141.75pt;height:85.05pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>DRAFT</w:t>"
           "</w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
           "</mc:AlternateContent>";
}

// A treemap or waterfall chart as Word writes it: the chart for readers that know it, a picture
// of it for the others.
std::string ChartOfOffice2016() {
    // Unlike the group's, these two branches name different relationships, rIdChartEx here and
    // rIdImg in the fallback. Deleting the shape has to release both.
    const std::string chart =
        Graphic("http://schemas.microsoft.com/office/drawing/2014/chartex",
                "<cx:chart xmlns:cx=\"http://schemas.microsoft.com/office/drawing/2014/chartex\" "
                "r:id=\"rIdChartEx\"/>");
    // Read on its own, this fallback would be an inline picture, type 3 as in the SVG case below.
    // The expected 12 shows that the Choice decides.
    const std::string picture = Graphic("http://schemas.openxmlformats.org/drawingml/2006/picture",
                                        Picture("r:embed=\"rIdImg\""));
    // wp:inline in place of wp:anchor puts the shape in InlineShapes. The extent is the one Anchor
    // writes, so the same size check holds.
    const auto inlined = [](const std::string& graphic) {
        return "<w:drawing><wp:inline><wp:extent cx=\"1800000\" cy=\"1080000\"/><wp:docPr "
               "id=\"1\" name=\"s\"/>" +
               graphic + "</wp:inline></w:drawing>";
    };
    return "<mc:AlternateContent><mc:Choice Requires=\"cx1\">" + inlined(chart) +
           "</mc:Choice><mc:Fallback>" + inlined(picture) + "</mc:Fallback></mc:AlternateContent>";
}

// One row of the table: a shape's markup, the parts it refers to, what Word reports for it, and
// what must have left the package once it is deleted and the document saved.
struct KindCase {
    // Becomes the end of the test's name, so it must be unique and made of letters and digits.
    std::string label;
    std::string markup;  // the run content of the shape
    // Chooses the collection the shape is looked up in; the other collection must be empty.
    bool floating;
    // Floating and inline shapes number their types separately, so read this together with
    // floating: 3 is a chart in FloatingChart but a picture in InlineSvgPicture.
    int type;
    // Runs before the package is written and adds the parts and relationships the markup names. A
    // shape that refers to nothing still needs a lambda, if an empty one, because the test calls
    // it unconditionally.
    std::function<void(DocxBuilder&)> parts;
    // Has to be complete as well as correct: a part of the original package that vanishes without
    // being listed here fails the test too.
    std::vector<std::string> partsGone;  // what only the shape used
    std::vector<std::string> idsGone;    // relationships of the main part it alone named
};

// The markup strings are built as the list is initialised, whereas each parts lambda runs inside
// the test, on that test's own builder.
const std::vector<KindCase> kKinds = {
    {"FloatingChart",
     Chart(),
     true,
     3,
     [](DocxBuilder& builder) {
         // The workbook is reached through the chart's own relationships, not the document's, so
         // the deletion has to follow the chain from document to chart1.xml to Workbook1.xlsx. The
         // target is relative to word/charts: "../embeddings/Workbook1.xlsx" is
         // word/embeddings/Workbook1.xlsx. The chart's .rels part goes along with it.
         builder.Related("word/charts/chart1.xml", "rIdChart", "chart", "<c:chartSpace/>")
             .RelationshipsOf("word/charts/chart1.xml",
                              "<Relationship Id=\"rId1\" Type=\"" + kRelBase +
                                  "package\" Target=\"../embeddings/Workbook1.xlsx\"/>")
             .Part("word/embeddings/Workbook1.xlsx",
                   "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "PK");
     },
     {"word/charts/chart1.xml", "word/charts/_rels/chart1.xml.rels",
      "word/embeddings/Workbook1.xlsx"},
     {"rIdChart"}},
    // What the chart reached goes unless a part that stays reaches it too; the chart's
    // relationship to itself does not keep it.
    {"FloatingChartSharingItsStyle",
     Chart(),
     true,
     3,
     [](DocxBuilder& builder) {
         // The same text serves both charts. Relationship ids count within one part, so rId2 can
         // stand in the relationships of chart1.xml and of chart2.xml without a clash.
         const std::string style = "<Relationship Id=\"rId2\" Type=\"" + kRelBase +
                                   "chartStyle\" Target=\"style1.xml\"/>";
         // Nothing in the body draws chart2.xml; the document's relationship rIdKept is what holds
         // it, and through it style1.xml. Neither is listed as gone, so the test's last loop
         // requires both to stay. The workbook has no such second user and goes with chart1.xml.
         builder.Related("word/charts/chart1.xml", "rIdChart", "chart", "<c:chartSpace/>")
             .RelationshipsOf("word/charts/chart1.xml",
                              "<Relationship Id=\"rId1\" Type=\"" + kRelBase +
                                  "package\" Target=\"../embeddings/Workbook1.xlsx\"/>" + style +
                                  "<Relationship Id=\"rId3\" Type=\"" + kRelBase +
                                  "chart\" Target=\"chart1.xml\"/>")
             .Part("word/embeddings/Workbook1.xlsx",
                   "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "PK")
             .Part("word/charts/style1.xml", "application/vnd.ms-office.chartstyle+xml",
                   "<cs:chartStyle/>")
             .Related("word/charts/chart2.xml", "rIdKept", "chart", "<c:chartSpace/>")
             .RelationshipsOf("word/charts/chart2.xml", style);
     },
     {"word/charts/chart1.xml", "word/charts/_rels/chart1.xml.rels",
      "word/embeddings/Workbook1.xlsx"},
     {"rIdChart"}},
    {"InlineChartOfOffice2016",
     ChartOfOffice2016(),
     false,
     12,
     [](DocxBuilder& builder) {
         builder.Related("word/charts/chartEx1.xml", "rIdChartEx", "chartEx", "<cx:chartSpace/>")
             .Related("word/media/image1.png", "rIdImg", "image", "png");
     },
     {"word/charts/chartEx1.xml", "word/media/image1.png"},
     {"rIdChartEx", "rIdImg"}},
    {"GroupWithAPicture",
     Group(),
     true,
     6,
     [](DocxBuilder& builder) {
         builder.Related("word/media/image1.png", "rIdImg", "image", "png");
     },
     {"word/media/image1.png"},
     {"rIdImg"}},
    {"InlineOleObject",
     OleObject(),
     false,
     1,
     [](DocxBuilder& builder) {
         builder.Related("word/embeddings/oleObject1.bin", "rIdOle", "oleObject", "ole")
             .Related("word/media/image1.png", "rIdPreview", "image", "png");
     },
     {"word/embeddings/oleObject1.bin", "word/media/image1.png"},
     {"rIdOle", "rIdPreview"}},
    {"FloatingLinkedPicture",
     Anchor(Graphic("http://schemas.openxmlformats.org/drawingml/2006/picture",
                    Picture("r:link=\"rIdLink\""))),
     true,
     11,
     [](DocxBuilder& builder) {
         // The target lies outside the package, so there is no part to remove and the list of
         // parts is empty. The relationship is what must go.
         builder.External("rIdLink", "image", "file:///C:/Pictures/logo.png");
     },
     {},
     {"rIdLink"}},
    {"DrawingMlWordArt",
     ShapeWithText("<wps:bodyPr><a:prstTxWarp prst=\"textPlain\"/></wps:bodyPr>"),
     true,
     15,
     [](DocxBuilder&) {},
     {},
     {}},
    {"DrawingMlWordArtWithoutWarp",
     ShapeWithText("<wps:bodyPr fromWordArt=\"1\"/>"),
     true,
     15,
     [](DocxBuilder&) {},
     {},
     {}},
    // Word 2010 and later give every shape the warp "none".
    {"TextBoxOfWord2010",
     ShapeWithText("<wps:bodyPr fromWordArt=\"0\"><a:prstTxWarp prst=\"textNoShape\"><a:avLst/>"
                   "</a:prstTxWarp></wps:bodyPr>"),
     true,
     17,
     [](DocxBuilder&) {},
     {},
     {}},
    {"DrawnShapeOfWord2010",
     ShapeWithText("<wps:bodyPr><a:prstTxWarp prst=\"textNoShape\"><a:avLst/></a:prstTxWarp>"
                   "</wps:bodyPr>",
                   false),
     true,
     1,
     [](DocxBuilder&) {},
     {},
     {}},
    // Word 2016 keeps an SVG picture with a PNG copy for older readers: both go with it.
    {"InlineSvgPicture",
     "<w:drawing><wp:inline><wp:extent cx=\"1800000\" cy=\"1080000\"/><wp:docPr id=\"1\" "
     "name=\"s\"/>" +
         Graphic("http://schemas.openxmlformats.org/drawingml/2006/picture",
                 "<pic:pic><pic:blipFill><a:blip r:embed=\"rIdPng\"><a:extLst><a:ext "
                 "uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\"><asvg:svgBlip "
                 "xmlns:asvg=\"http://schemas.microsoft.com/office/drawing/2016/SVG/main\" "
                 "r:embed=\"rIdSvg\"/></a:ext></a:extLst></a:blip></pic:blipFill></pic:pic>") +
         "</wp:inline></w:drawing>",
     false,
     3,
     [](DocxBuilder& builder) {
         // The PNG is named by a:blip itself, the SVG by an asvg:svgBlip nested in its extension
         // list. Looking at the blip's own r:embed alone would leave image2.svg and rIdSvg behind.
         builder.Related("word/media/image1.png", "rIdPng", "image", "png")
             .Related("word/media/image2.svg", "rIdSvg", "image", "<svg/>");
     },
     {"word/media/image1.png", "word/media/image2.svg"},
     {"rIdPng", "rIdSvg"}},
};

class ShapeKinds : public ::testing::TestWithParam<KindCase> {};

// Puts the shape between two runs of text, opens the document, checks collection, type and size,
// deletes the shape and saves. The package as it was before is then compared with the saved one:
// what the case lists must be gone, and every other part must still be there.
TEST_P(ShapeKinds, ReportsItsTypeAndDeletingItTakesOnlyWhatItAloneUsed) {
    const KindCase& kind = GetParam();
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    DocxBuilder builder;
    // Group() uses the wpg prefix without declaring it, so the root declares it, harmlessly for
    // the other cases.
    builder.RootNamespaces(
        "xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\"");
    // The shape has a run to itself. With it deleted, the two text runs must stand side by side,
    // with no empty w:r between them.
    builder.Body("<w:p><w:r><w:t>before</w:t></w:r><w:r>" + kind.markup +
                 "</w:r><w:r><w:t>after</w:t></w:r></w:p>");
    kind.parts(builder);
    builder.Write(path);
    // Has to be read before the document is opened and saved, because the save goes to the same
    // path.
    const auto before = ReadZip(path);

    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    auto shapes = document->Shapes();
    auto inlines = document->InlineShapes();
    // Asserted rather than expected, since Item(1) is called next. The counts also show that the
    // two branches of an mc:AlternateContent make one shape, not two.
    ASSERT_EQ(shapes->Count(), kind.floating ? 1 : 0);
    ASSERT_EQ(inlines->Count(), kind.floating ? 0 : 1);
    if (kind.floating) {
        EXPECT_EQ(shapes->Item(1)->Type(), kind.type);
        // The tolerance covers both ways of writing the size: 1800000 EMU is 141.73 pt, while the
        // VML markup says 141.75pt.
        EXPECT_NEAR(shapes->Item(1)->Width(), 141.73, 0.03);
        shapes->Item(1)->Delete();
    } else {
        EXPECT_EQ(inlines->Item(1)->Type(), kind.type);
        // As with the width: 1080000 EMU is 85.04 pt and the OLE object's VML style says 85.05pt.
        EXPECT_NEAR(inlines->Item(1)->Height(), 85.04, 0.03);
        inlines->Item(1)->Delete();
    }
    // The true asks for the changes to be saved; the rest of the test reads them back from the
    // file.
    document->Close(true);

    auto after = ReadZip(path);
    const std::string& body = after["word/document.xml"];
    EXPECT_NE(body.find("<w:p><w:r><w:t>before</w:t></w:r><w:r><w:t>after</w:t></w:r></w:p>"),
              std::string::npos)
        << body;
    for (const std::string& part : kind.partsGone) {
        // Guards the list itself: a misspelt path would never be in the package, and the check
        // that it is gone would then pass for nothing.
        ASSERT_EQ(before.count(part), 1u) << part;
        EXPECT_EQ(after.count(part), 0u) << part << " is left over";
        // An override in the content types names its part with a leading slash, such as
        // "/word/charts/chart1.xml". The closing quote makes the match cover the whole name.
        EXPECT_EQ(after["[Content_Types].xml"].find("/" + part + "\""), std::string::npos)
            << part << " keeps its content type";
    }
    const std::string& relationships = after["word/_rels/document.xml.rels"];
    for (const std::string& id : kind.idsGone) {
        // The quotes on both sides keep one id from matching inside a longer one, as rIdChart
        // would in rIdChartEx.
        EXPECT_EQ(relationships.find("\"" + id + "\""), std::string::npos) << id;
    }
    // Nothing else goes.
    for (const auto& [name, bytes] : before) {
        // Works the other way round: a part that is not listed must survive. This is what protects
        // chart2.xml and style1.xml in the shared style case. Parts the save may add are not
        // looked at.
        const bool gone =
            std::find(kind.partsGone.begin(), kind.partsGone.end(), name) != kind.partsGone.end();
        EXPECT_EQ(after.count(name), gone ? 0u : 1u) << name;
    }
}

// Names each test after its label, so a failure reads Kinds/ShapeKinds...FloatingChart instead of
// ending in an index.
INSTANTIATE_TEST_SUITE_P(Kinds, ShapeKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& tested) { return tested.param.label; });

// A VML picture whose relationship leads out of the package is linked, not embedded: Word
// writes a picture inserted with "Link to File" so in the VML form.
TEST(ShapeKindsTest, AVmlPictureWithAnExternalRelationshipIsLinked) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    // Used by both shapes below. The r:id looks the same for an embedded picture; that this one is
    // linked can be told from its relationship alone, which is external.
    const std::string imageData = "<v:imagedata r:id=\"rIdLink\" o:title=\"\"/>";
    DocxBuilder()
        .Body(
            "<w:p><w:r><w:pict><v:shape style=\"position:absolute;width:141.75pt;"
            "height:85.05pt\">" +
            imageData +
            "</v:shape></w:pict></w:r><w:r><w:pict><v:shape "
            "style=\"width:141.75pt;height:85.05pt\">" +
            imageData + "</v:shape></w:pict></w:r></w:p>")
        .External("rIdLink", "image", "file:///C:/Pictures/logo.png")
        .Write(path);
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    // The two shapes differ in position:absolute, which makes the first floating and the second
    // inline. A linked picture is 11 among the floating types and 4 among the inline ones.
    EXPECT_EQ(document->Shapes()->Item(1)->Type(), 11);
    EXPECT_EQ(document->InlineShapes()->Item(1)->Type(), 4);
    document->Close(false);
}

}  // namespace
}  // namespace inkveil::testing
