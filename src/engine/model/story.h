// One story part (the document body, a header, a footer) and the shapes in it.
//
// Shapes are found in document order: DrawingML (wp:anchor floating, wp:inline inline), VML in
// w:pict (floating when absolutely positioned) and OLE objects. An mc:AlternateContent counts
// once: the first Choice the engine understands, else the Fallback. A shape's contents (text
// boxes, groups) are not searched for further shapes.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/inserted_shape.h"
#include "engine/xml/xml_part.h"

namespace inkveil::engine {

class Story;
class WordDocument;

struct ShapeRecord {
    Story* Owner = nullptr;
    pugi::xml_node Node;  // what Delete removes: the shape, or its mc:AlternateContent
    pugi::xml_node Body;  // what describes it: wp:anchor, wp:inline, a VML shape, w:object
    bool Floating = false;
    bool Alive = true;
    std::unique_ptr<InsertedShape> Inserted;  // set for the shapes added since the open
    bool MarkupStale = false;                 // Inserted changed since its markup was last written
};

using ShapeHandle = std::shared_ptr<ShapeRecord>;

// The VML element that carries a shape's style and id: the body itself, or the VML shape inside
// an OLE object (w:object); empty when the object holds none.
pugi::xml_node VmlShapeOf(pugi::xml_node body);

class Story {
  public:
    Story(WordDocument& document, XmlPart& part);

    WordDocument& Document() { return document_; }
    XmlPart& Part() { return part_; }
    bool IsHeaderOrFooter() const;
    // Notes that the markup inside node is about to change: a header or footer is written as
    // its original bytes but where it changed (see XmlPart::MarkContentChanged), the body whole.
    void Changing(pugi::xml_node node);

    const std::vector<ShapeHandle>& Floating();
    const std::vector<ShapeHandle>& Inline();

    // Removes the shape's markup (and a run left without content); the relationships it
    // used are noted for the clean-up at save.
    void Delete(ShapeRecord& shape);

    // A new run at the start of the story's first paragraph (made when there is none), for an
    // inserted shape; the shape registered for identity once its markup is in the run.
    pugi::xml_node NewRunAtStart();
    ShapeHandle Register(pugi::xml_node node, bool floating,
                         std::unique_ptr<InsertedShape> inserted);
    // Whether a shape of the story is held by anything but the story (an automation object,
    // the selection, the document's index of header and footer shapes).
    bool ShapesHeldElsewhere() const;

    // Writes the markup of the inserted shapes changed since it was last written: a shape gets
    // a dozen settings one by one, and its markup is needed only once they are all made.
    void RenderChangedShapes();

  private:
    void Scan();
    void Found(pugi::xml_node node, pugi::xml_node body, bool floating);
    void Visit(pugi::xml_node node);
    // The prefix of an mc:AlternateContent element, whatever the prefix it is written with.
    std::optional<std::string> AlternateContentPrefix(pugi::xml_node node) const;

    WordDocument& document_;
    XmlPart& part_;
    std::vector<std::string> compatibilityPrefixes_;
    bool scanned_ = false;
    std::vector<ShapeHandle> floating_;
    std::vector<ShapeHandle> inline_;
    std::map<const void*, ShapeHandle> known_;  // by node, so a rescan keeps identities
};

}  // namespace inkveil::engine
