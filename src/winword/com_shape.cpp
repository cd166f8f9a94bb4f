// Shapes (floating and inline) and their format objects.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "winword/com_objects.h"

namespace inkveil::winword {

namespace {

class ComColorFormat final : public word::ColorFormat {
  public:
    explicit ComColorFormat(Dispatch color) : color_(std::move(color)) {}
    // Word keeps red in the lowest byte: pure red is 255 and pure blue 16711680, the reverse of
    // the usual RRGGBB notation.
    void SetRGB(int rgb) override { color_.Put(L"RGB", Variant::Int(rgb)); }

  private:
    Dispatch color_;
};

class ComFillFormat final : public word::FillFormat {
  public:
    explicit ComFillFormat(Dispatch fill) : fill_(std::move(fill)) {}
    void SetVisible(bool visible) override { fill_.Put(L"Visible", Variant::Bool(visible)); }
    // Makes the fill one uniform colour, dropping any gradient, pattern or texture. The colour
    // itself is set through ForeColor().
    void Solid() override { fill_.Call(L"Solid"); }
    std::unique_ptr<word::ColorFormat> ForeColor() override {
        return std::make_unique<ComColorFormat>(fill_.GetObjectOf(L"ForeColor"));
    }
    // Runs from 0.0 for opaque to 1.0 for fully clear, so 0.5 lets half of the background through.
    void SetTransparency(float transparency) override {
        fill_.Put(L"Transparency", Variant::Single(transparency));
    }

  private:
    Dispatch fill_;
};

class ComLineFormat final : public word::LineFormat {
  public:
    explicit ComLineFormat(Dispatch line) : line_(std::move(line)) {}
    void SetVisible(bool visible) override { line_.Put(L"Visible", Variant::Bool(visible)); }

  private:
    Dispatch line_;
};

class ComTextEffectFormat final : public word::TextEffectFormat {
  public:
    explicit ComTextEffectFormat(Dispatch textEffect) : textEffect_(std::move(textEffect)) {}
    // When on, capitals and small letters of the WordArt text are drawn at the same height.
    void SetNormalizedHeight(bool normalized) override {
        textEffect_.Put(L"NormalizedHeight", Variant::Bool(normalized));
    }

  private:
    Dispatch textEffect_;
};

class ComWrapFormat final : public word::WrapFormat {
  public:
    explicit ComWrapFormat(Dispatch wrap) : wrap_(std::move(wrap)) {}
    void SetAllowOverlap(bool allow) override { wrap_.Put(L"AllowOverlap", Variant::Bool(allow)); }
    void SetSide(int side) override { wrap_.Put(L"Side", Variant::Int(side)); }
    // A WdWrapType number, not to be compared with the result of ComShape::Type, which counts by
    // another enumeration.
    int Type() override { return wrap_.GetInt(L"Type"); }
    void SetType(int type) override { wrap_.Put(L"Type", Variant::Int(type)); }

  private:
    Dispatch wrap_;
};

// Both values run from 0.0 to 1.0 with 0.5 as the neutral setting. A washed-out picture therefore
// has brightness above 0.5 and contrast below it.
class ComPictureFormat final : public word::PictureFormat {
  public:
    explicit ComPictureFormat(Dispatch picture) : picture_(std::move(picture)) {}
    void SetBrightness(float brightness) override {
        picture_.Put(L"Brightness", Variant::Single(brightness));
    }
    void SetContrast(float contrast) override {
        picture_.Put(L"Contrast", Variant::Single(contrast));
    }

  private:
    Dispatch picture_;
};

// A Shape or a ShapeRange: the members called are the same.
class ComShape final : public word::Shape {
  public:
    explicit ComShape(Dispatch shape) : shape_(std::move(shape)) {}
    int Type() override { return shape_.GetInt(L"Type"); }
    std::string Name() override { return shape_.GetText(L"Name"); }
    void SetName(const std::string& name) override { shape_.Put(L"Name", Variant::Text(name)); }
    float Width() override { return shape_.GetSingle(L"Width"); }
    void SetWidth(float width) override { shape_.Put(L"Width", Variant::Single(width)); }
    float Height() override { return shape_.GetSingle(L"Height"); }
    void SetHeight(float height) override { shape_.Put(L"Height", Variant::Single(height)); }
    void SetRotation(float degrees) override { shape_.Put(L"Rotation", Variant::Single(degrees)); }
    // With the lock on, Word keeps the proportions when the size changes. Switch it off before
    // giving SetWidth and SetHeight values that do not match the present ratio.
    void SetLockAspectRatio(bool lock) override {
        shape_.Put(L"LockAspectRatio", Variant::Bool(lock));
    }
    void Select() override { shape_.Call(L"Select"); }
    // The wrapper still holds its reference afterwards, but the shape is gone from the document
    // and further calls fail.
    void Delete() override { shape_.Call(L"Delete"); }
    std::unique_ptr<word::FillFormat> Fill() override {
        return std::make_unique<ComFillFormat>(shape_.GetObjectOf(L"Fill"));
    }
    std::unique_ptr<word::LineFormat> Line() override {
        return std::make_unique<ComLineFormat>(shape_.GetObjectOf(L"Line"));
    }
    // Of use for WordArt only; Word has no text effect to work on for other kinds of shape.
    std::unique_ptr<word::TextEffectFormat> TextEffect() override {
        return std::make_unique<ComTextEffectFormat>(shape_.GetObjectOf(L"TextEffect"));
    }
    std::unique_ptr<word::WrapFormat> WrapFormat() override {
        return std::make_unique<ComWrapFormat>(shape_.GetObjectOf(L"WrapFormat"));
    }
    // Chooses what Left is measured from, such as the margin or the page. Set it before SetLeft,
    // or the offset is taken against the old reference; the same holds for the vertical pair.
    void SetRelativeHorizontalPosition(int relativeTo) override {
        shape_.Put(L"RelativeHorizontalPosition", Variant::Int(relativeTo));
    }
    void SetRelativeVerticalPosition(int relativeTo) override {
        shape_.Put(L"RelativeVerticalPosition", Variant::Int(relativeTo));
    }
    // Takes points, or one of Word's special position values such as -999995 for centred. A float
    // holds whole numbers of this size exactly, so they arrive unchanged.
    void SetLeft(float left) override { shape_.Put(L"Left", Variant::Single(left)); }
    void SetTop(float top) override { shape_.Put(L"Top", Variant::Single(top)); }
    // The factor is a ratio: 0.5 halves the width. Word accepts scaling relative to the original
    // size only for pictures and OLE objects. The last argument names the part of the shape that
    // stays in place.
    void ScaleWidth(float factor, bool relativeToOriginalSize, int scale) override {
        shape_.Call(L"ScaleWidth", {Variant::Single(factor), Variant::Bool(relativeToOriginalSize),
                                    Variant::Int(scale)});
    }
    void ScaleHeight(float factor, bool relativeToOriginalSize, int scale) override {
        shape_.Call(L"ScaleHeight", {Variant::Single(factor), Variant::Bool(relativeToOriginalSize),
                                     Variant::Int(scale)});
    }
    std::unique_ptr<word::PictureFormat> PictureFormat() override {
        return std::make_unique<ComPictureFormat>(shape_.GetObjectOf(L"PictureFormat"));
    }
    void ZOrder(int zOrderCommand) override {
        shape_.Call(L"ZOrder", {Variant::Int(zOrderCommand)});
    }

  private:
    Dispatch shape_;
};

class ComShapes final : public word::Shapes {
  public:
    explicit ComShapes(Dispatch shapes) : shapes_(std::move(shapes)) {}
    int Count() override { return shapes_.GetInt(L"Count"); }
    // Indexes run from 1 to Count() and close up after a deletion: with three shapes, deleting
    // item 1 turns the former item 2 into item 1. A loop that deletes should therefore go from
    // Count() down to 1.
    std::unique_ptr<word::Shape> Item(int index) override {
        return MakeShape(shapes_.GetObjectOf(L"Item", {Variant::Int(index)}));
    }
    std::unique_ptr<word::Shape> AddTextEffect(int presetTextEffect, const std::string& text,
                                               const std::string& fontName, float fontSize,
                                               bool fontBold, bool fontItalic, float left,
                                               float top, word::Range* anchor) override {
        // The order is that of Word's AddTextEffect, since arguments are matched by position and
        // not by name.
        std::vector<Variant> arguments = {Variant::Int(presetTextEffect), Variant::Text(text),
                                          Variant::Text(fontName),        Variant::Single(fontSize),
                                          Variant::Bool(fontBold),        Variant::Bool(fontItalic),
                                          Variant::Single(left),          Variant::Single(top)};
        // The anchor is the ninth and last argument, so it can be left off without a placeholder;
        // Word then picks the anchor itself. The pointer is borrowed from the range, which must
        // live until the call returns.
        if (IDispatch* range = RangeObject(anchor)) {
            arguments.push_back(Variant::Object(range));
        }
        return MakeShape(shapes_.CallForObject(L"AddTextEffect", std::move(arguments)));
    }
    // AddPicture(FileName, LinkToFile, SaveWithDocument, Left, Top, Width, Height, Anchor).
    std::unique_ptr<word::Shape> AddPicture(const std::string& fileName, bool linkToFile,
                                            bool saveWithDocument, word::Range* anchor) override {
        std::vector<Variant> arguments = {Variant::Text(fileName), Variant::Bool(linkToFile),
                                          Variant::Bool(saveWithDocument)};
        if (IDispatch* range = RangeObject(anchor)) {
            // The anchor has to be the eighth argument. Three are present, and four missing ones
            // for Left, Top, Width and Height fill places four to seven. Without them Word would
            // take the range for Left.
            for (int i = 0; i < 4; ++i) {
                arguments.push_back(Variant::Missing());
            }
            arguments.push_back(Variant::Object(range));
        }
        // With no size given, the picture comes in at its own dimensions; callers set width and
        // height on the returned shape.
        return MakeShape(shapes_.CallForObject(L"AddPicture", std::move(arguments)));
    }

  private:
    Dispatch shapes_;
};

class ComShapeRange final : public word::ShapeRange {
  public:
    explicit ComShapeRange(Dispatch shapes) : shapes_(std::move(shapes)) {}
    int Count() override { return shapes_.GetInt(L"Count"); }
    // Asks for Item strictly as a method, while ComShapes::Item allows a method or a property.
    // Both end in ObjectFrom, so a missing object throws here as well.
    std::unique_ptr<word::Shape> Item(int index) override {
        return MakeShape(shapes_.CallForObject(L"Item", {Variant::Int(index)}));
    }

  private:
    Dispatch shapes_;
};

// An inline shape sits in the text like a character, so there is no position, wrapping or order to
// set. Its Type uses Word's inline numbering, where a picture is 3, while a floating picture is
// 13.
class ComInlineShape final : public word::InlineShape {
  public:
    explicit ComInlineShape(Dispatch shape) : shape_(std::move(shape)) {}
    int Type() override { return shape_.GetInt(L"Type"); }
    float Width() override { return shape_.GetSingle(L"Width"); }
    float Height() override { return shape_.GetSingle(L"Height"); }
    void Delete() override { shape_.Call(L"Delete"); }

  private:
    Dispatch shape_;
};

class ComInlineShapes final : public word::InlineShapes {
  public:
    explicit ComInlineShapes(Dispatch shapes) : shapes_(std::move(shapes)) {}
    int Count() override { return shapes_.GetInt(L"Count"); }
    // Counts from 1, and like the floating collection it renumbers when an item is deleted.
    std::unique_ptr<word::InlineShape> Item(int index) override {
        return std::make_unique<ComInlineShape>(
            shapes_.GetObjectOf(L"Item", {Variant::Int(index)}));
    }

  private:
    Dispatch shapes_;
};

}  // namespace

// Serves single shapes and shape ranges alike, including those from ComSelection and ComDocument.
// The Dispatch is moved in, so the caller's own is empty afterwards.
std::unique_ptr<word::Shape> MakeShape(Dispatch shape) {
    return std::make_unique<ComShape>(std::move(shape));
}

std::unique_ptr<word::Shapes> MakeShapes(Dispatch shapes) {
    return std::make_unique<ComShapes>(std::move(shapes));
}

std::unique_ptr<word::ShapeRange> MakeShapeRange(Dispatch shapeRange) {
    return std::make_unique<ComShapeRange>(std::move(shapeRange));
}

std::unique_ptr<word::InlineShapes> MakeInlineShapes(Dispatch inlineShapes) {
    return std::make_unique<ComInlineShapes>(std::move(inlineShapes));
}

}  // namespace inkveil::winword
