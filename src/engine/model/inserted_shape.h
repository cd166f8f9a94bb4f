// A shape the engine inserted (a text watermark or a picture): what its formats set, from
// which its markup is written again, after changes, before the document is saved.
#pragma once

#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace inkveil::engine {

enum class InsertedKind { TextEffect, Picture };

// Where a new shape's position is measured from, as Word numbers it: the column
// (horizontally) and the paragraph (vertically).
inline constexpr int kRelativeToColumn = 2;

struct InsertedShape {
    InsertedKind Kind = InsertedKind::TextEffect;
    bool InHeaderOrFooter = false;
    unsigned Id = 0;   // wp:docPr id, or the number of the VML shape id
    std::string Name;  // Shape.Name; the markup's own name when empty

    // Size in points; the natural size is the one the shape was inserted at.
    double Width = 0, Height = 0;
    double NaturalWidth = 0, NaturalHeight = 0;
    bool LockAspectRatio = false;
    double Rotation = 0;

    // Position: Left/Top in points, or one of Word's alignment values (wdShapeCenter ...).
    int RelativeHorizontal = kRelativeToColumn;
    int RelativeVertical = kRelativeToColumn;
    double Left = 0, Top = 0;

    int WrapType = 3;  // wdWrapNone
    int WrapSide = 0;  // wdWrapBoth
    bool AllowOverlap = true;
    bool BehindText = false;

    // Text effect.
    std::string Text, FontName;
    double FontSize = 0;
    bool Bold = false, Italic = false, NormalizedHeight = false;
    bool Filled = true;
    std::optional<int> FillRgb;  // red in the lowest byte
    double Transparency = 0;
    bool Stroked = true;

    // Picture.
    std::string RelationshipId;
    std::string PictureName;
    std::string PictureTitle;  // a VML picture's o:title: the file's name without its extension
    double Brightness = 0.5, Contrast = 0.5;
    bool Strict = false;  // written in Strict Open XML

    bool operator==(const InsertedShape&) const = default;
};

// A VML shape's markup as a part writes it; Depth: how deep its elements nest.
struct VmlMarkup {
    std::string Markup;
    std::size_t Depth = 0;
};

// The VML markup last written for shapes that differ only in their id and name (every header
// of a document given the same watermark): copied into the next such shape instead of being
// built again, its id, o:spid and stacking order set for that shape.
class ShapeMarkupCache {
  public:
    ShapeMarkupCache();
    ~ShapeMarkupCache();
    ShapeMarkupCache(const ShapeMarkupCache&) = delete;
    ShapeMarkupCache& operator=(const ShapeMarkupCache&) = delete;

    struct Entry;

  private:
    friend void RenderInsertedShape(pugi::xml_node, const InsertedShape&, ShapeMarkupCache*);
    friend std::optional<VmlMarkup> WrittenVmlMarkup(const InsertedShape&, ShapeMarkupCache&);
    std::vector<std::unique_ptr<Entry>> entries_;  // the most recent last
};

// Writes the shape's markup into its node: the v:shape of a text effect or of a header's
// picture (its w:pict holds the shape type before it), the wp:anchor of a body picture.
// With a cache, a VML shape whose markup it holds is copied from there (the same markup).
void RenderInsertedShape(pugi::xml_node node, const InsertedShape& shape,
                         ShapeMarkupCache* cache = nullptr);

// The w:pict of a new VML shape (a text effect or a picture), with an empty v:shape to render
// into; gives that v:shape. Each w:pict carries its shape type (WordArt's, 136, or the
// picture's, 75), as Word writes it, so that deleting one shape never leaves another without its
// type: it is put in when the shape's markup is written (InsertShapeType, or with
// WrittenVmlMarkup).
pugi::xml_node AppendVmlPicture(pugi::xml_node run);
// Puts the shape type of the shape's kind before node, a VML shape in its w:pict, unless one
// stands there.
void InsertShapeType(pugi::xml_node node, const InsertedShape& shape);
// The markup of a VML shape as a part writes it, its shape type before it, when the cache
// holds that of a like shape (one that differs only in its id and name); else nothing. Checked
// by CheckWrittenContent as the cache took it.
std::optional<VmlMarkup> WrittenVmlMarkup(const InsertedShape& shape, ShapeMarkupCache& cache);

}  // namespace inkveil::engine
