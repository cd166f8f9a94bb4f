/*
 * Fills an InsertedShape from the caller's request, takes an id for it from the document, adds an
 * empty element in a new run of the story and registers node and shape together. Only the element
 * is created here; its attributes and content are written by RenderInsertedShape from the
 * InsertedShape. The prefixes that markup uses are declared on the part before the element is
 * added. A text effect becomes VML wherever it stands, while a picture becomes VML in a header or
 * footer and DrawingML elsewhere.
 */
#include "engine/model/insert_shape.h"

#include <algorithm>

#include "engine/model/ooxml.h"
#include "engine/model/word_document.h"
#include "engine/text/text_measure.h"
#include "engine/xml/xml_text.h"

namespace inkveil::engine {

namespace {

// Word's natural box of WordArt: the advance of the text by the font size, and as many font
// sizes high as the text has lines; every reader stretches the glyphs to fill the box.
TextExtent NaturalBox(const std::string& text, const TextEffectRequest& request,
                      const std::string& fontName) {
    TextExtent box;
    std::size_t start = 0;
    int lines = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        // Without a further line break, end is npos and as the count takes the rest of the text.
        // "AB\nC" gives "AB", then "C"; a text that ends in a line break gives an empty last line,
        // which still adds to the height.
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        // Text with "\r\n" breaks would otherwise have the carriage return measured as a
        // character.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const TextExtent extent =
            MeasureText(line, fontName, request.FontSize, request.Bold, request.Italic);
        box.Width = std::max(box.Width, extent.Width);
        ++lines;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Three lines at 40 points are 120 points high. Empty text passes the loop once and so is one
    // line high.
    box.Height = lines * request.FontSize;
    return box;
}

}  // namespace

ShapeHandle InsertTextEffect(Story& story, const TextEffectRequest& request) {
    // The user's text and font name go into attributes: what XML cannot hold is left out.
    const std::string text = XmlSafeText(request.Text);
    std::string fontName = XmlSafeText(request.FontName);
    std::erase_if(fontName, [](char c) { return c == '"' || c == ';'; });  // they end the style
    // Measured from the cleaned text and font name, so that the box fits what is written.
    const TextExtent extent = NaturalBox(text, request, fontName);
    auto shape = std::make_unique<InsertedShape>();
    shape->Kind = InsertedKind::TextEffect;
    shape->InHeaderOrFooter = story.IsHeaderOrFooter();
    shape->Id = story.Document().NewVmlShapeId();
    shape->Width = shape->NaturalWidth = extent.Width;
    shape->Height = shape->NaturalHeight = extent.Height;
    shape->Left = request.Left;
    shape->Top = request.Top;
    shape->Text = text;
    shape->FontName = fontName;
    shape->FontSize = request.FontSize;
    shape->Bold = request.Bold;
    shape->Italic = request.Italic;

    XmlPart& part = story.Part();
    part.DeclareNamespace("v", ooxml::kNsV);
    part.DeclareNamespace("o", ooxml::kNsO);
    part.DeclareNamespace("w10", ooxml::kNsW10);
    const pugi::xml_node node = AppendVmlPicture(story.NewRunAtStart());
    return story.Register(node, true, std::move(shape));
}

ShapeHandle InsertPicture(Story& story, const std::string& relationshipId,
                          const std::string& pictureName, const std::string& title, double width,
                          double height) {
    auto shape = std::make_unique<InsertedShape>();
    shape->Kind = InsertedKind::Picture;
    shape->InHeaderOrFooter = story.IsHeaderOrFooter();
    // The number for wp:docPr; a header's or footer's picture takes a VML shape number below
    // instead.
    shape->Id = story.Document().NewDrawingId();
    shape->Width = shape->NaturalWidth = width;
    shape->Height = shape->NaturalHeight = height;
    shape->RelationshipId = relationshipId;
    shape->PictureName = pictureName;
    shape->PictureTitle = XmlSafeText(title);

    XmlPart& part = story.Part();
    shape->Strict = story.Document().IsStrict();
    if (shape->InHeaderOrFooter) {
        shape->Id = story.Document().NewVmlShapeId();
        part.DeclareNamespace("v", ooxml::kNsV);
        part.DeclareNamespace("o", ooxml::kNsO);
        part.DeclareNamespace("w10", ooxml::kNsW10);
        // The relationship namespace differs between transitional and Strict documents, so it
        // comes from the document; the VML ones above are the same constants for both.
        part.DeclareNamespace("r", story.Document().Names().R);
        const pugi::xml_node node = AppendVmlPicture(story.NewRunAtStart());
        return story.Register(node, true, std::move(shape));
    }
    part.DeclareNamespace("wp", story.Document().Names().Wp);
    part.DeclareNamespace("r", story.Document().Names().R);
    // The node's name matters later: RenderInsertedShape writes DrawingML for a picture whose node
    // is not a v:shape.
    const pugi::xml_node node =
        story.NewRunAtStart().append_child("w:drawing").append_child("wp:anchor");
    return story.Register(node, true, std::move(shape));
}

}  // namespace inkveil::engine
