#include "engine/model/insert_shape.h"

#include "engine/model/ooxml.h"
#include "engine/model/word_document.h"
#include "engine/text/text_measure.h"
#include "engine/xml/xml_text.h"

namespace inkveil::engine {

ShapeHandle InsertTextEffect(Story& story, const TextEffectRequest& request) {
    // The user's text and font name go into attributes: what XML cannot hold is left out.
    const std::string text = XmlSafeText(request.Text);
    std::string fontName = XmlSafeText(request.FontName);
    std::erase_if(fontName, [](char c) { return c == '"' || c == ';'; });  // they end the style
    const TextExtent extent =
        MeasureText(text, fontName, request.FontSize, request.Bold, request.Italic);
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
    const pugi::xml_node node = AppendTextEffectPicture(story.NewRunAtStart());
    RenderInsertedShape(node, *shape);
    return story.Register(node, true, std::move(shape));
}

ShapeHandle InsertPicture(Story& story, const std::string& relationshipId,
                          const std::string& pictureName, double width, double height) {
    auto shape = std::make_unique<InsertedShape>();
    shape->Kind = InsertedKind::Picture;
    shape->InHeaderOrFooter = story.IsHeaderOrFooter();
    shape->Id = story.Document().NewDrawingId();
    shape->Width = shape->NaturalWidth = width;
    shape->Height = shape->NaturalHeight = height;
    shape->RelationshipId = relationshipId;
    shape->PictureName = pictureName;

    XmlPart& part = story.Part();
    shape->Strict = story.Document().IsStrict();
    part.DeclareNamespace("wp", story.Document().Names().Wp);
    part.DeclareNamespace("r", story.Document().Names().R);
    const pugi::xml_node node =
        story.NewRunAtStart().append_child("w:drawing").append_child("wp:anchor");
    RenderInsertedShape(node, *shape);
    return story.Register(node, true, std::move(shape));
}

}  // namespace inkveil::engine
