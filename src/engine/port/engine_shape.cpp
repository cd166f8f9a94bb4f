// A shape, its formats, and the page background (reached as a shape, as in Word).
#include <algorithm>
#include <cmath>

#include "engine/model/shape_kind.h"
#include "engine/model/shape_layout.h"
#include "engine/model/shape_position.h"
#include "engine/port/engine_state.h"

namespace inkveil::engine {
namespace {

// What a shape object and its formats share: the way to the shape and to its markup.
class ShapeAccess {
  public:
    // A null shape handle stands for the page background. The formats take this object by value;
    // the copies share the same application, document and shape, so a change made through one is
    // seen by the others.
    ShapeAccess(ApplicationPtr application, DocumentPtr document, ShapeHandle shape)
        : application_(std::move(application)),
          document_(std::move(document)),
          shape_(std::move(shape)) {}

    bool IsBackground() const { return !shape_; }
    // Must not be called for the background, whose application pointer is null. Select, the caller
    // here, goes through Live first, which refuses the background.
    ApplicationState& Application() { return *application_; }
    DocumentPtr Document() const { return document_; }
    const ShapeHandle& Handle() const { return shape_; }

    // The way to the shape's record, to be taken afresh in each operation and not kept between
    // calls, since the shape may be deleted or the document closed in the meantime. A closed
    // document is reported first, then the background, and LiveShape checks the handle last.
    ShapeRecord& Live() {
        document_->Document();
        if (IsBackground())
            ThrowAutomation("页面背景只能清除，不支持此操作。");
        return LiveShape(shape_);
    }

    // The shapes the engine inserted can be changed in every way the formats allow; the
    // shapes read from the document only be measured, selected and deleted.
    InsertedShape& Editable(InsertedKind kind) {
        ShapeRecord& shape = Live();
        if (!shape.Inserted)
            ThrowAutomation("内置引擎不修改文档中原有图形的格式。");
        // An inserted shape is either a picture or a text effect here, and each kind has settings
        // the other lacks. Brightness on a text effect is refused with the first message, a fill
        // colour on a picture with the second.
        if (shape.Inserted->Kind != kind) {
            ThrowAutomation(kind == InsertedKind::Picture ? "该图形不是图片，没有图片格式。"
                                                          : "该图形是图片，不支持此格式。");
        }
        return *shape.Inserted;
    }
    // For settings both kinds have: the shape's own kind is passed on, so the kind check cannot
    // fail. For a shape read from the document the kind given is immaterial, as the missing
    // Inserted is refused before it is compared.
    InsertedShape& Editable() {
        ShapeRecord& shape = Live();
        return Editable(shape.Inserted ? shape.Inserted->Kind : InsertedKind::TextEffect);
    }

    // To be called after each change of an inserted shape's settings; a setter that left it out
    // would not mark the markup for rewriting.
    void Changed() {
        ShapeRecord& shape = Live();
        // Its markup is written once its settings are all made; the story needs to know once.
        if (!shape.MarkupStale)
            shape.Owner->Changing(shape.Node);
        shape.MarkupStale = true;
    }

  private:
    ApplicationPtr application_;
    DocumentPtr document_;
    ShapeHandle shape_;
};

// Both bounds are allowed. The test is written as a negated range so that NaN, for which
// comparisons are false, is refused as well. The second argument names the setting in the message.
double Fraction(float value, const char* what) {
    if (!(value >= 0.0f && value <= 1.0f)) {
        ThrowAutomation(std::string(what) + "必须在 0 到 1 之间。");
    }
    return value;
}

class EngineColor : public word::ColorFormat {
  public:
    explicit EngineColor(ShapeAccess access) : access_(std::move(access)) {}
    void SetRGB(int rgb) override {
        // Keeps the low 24 bits, three bytes of colour: 0x01FF8000 is stored as 0xFF8000.
        access_.Editable(InsertedKind::TextEffect).FillRgb = rgb & 0xFFFFFF;
        access_.Changed();
    }

  private:
    ShapeAccess access_;
};

// Serves two cases: the fill of an inserted text effect, and the page background, for which hiding
// the fill is the one operation supported.
class EngineFill : public word::FillFormat {
  public:
    explicit EngineFill(ShapeAccess access) : access_(std::move(access)) {}
    void SetVisible(bool visible) override {
        // Decided before Editable is called, since that would refuse the background. There is no
        // shape record to mark either, so the branch returns without reaching Changed.
        if (access_.IsBackground()) {
            if (visible)
                ThrowAutomation("内置引擎只能清除页面背景，不能添加。");
            AtPortEdge([&] { access_.Document()->Document().RemoveBackground(); });
            return;
        }
        access_.Editable(InsertedKind::TextEffect).Filled = visible;
        access_.Changed();
    }
    // A text effect's fill is always solid.
    void Solid() override { access_.Editable(InsertedKind::TextEffect); }
    // The kind is checked already here, so a picture or the background is refused when the colour
    // object is fetched and not when a colour is set.
    std::unique_ptr<word::ColorFormat> ForeColor() override {
        access_.Editable(InsertedKind::TextEffect);
        return std::make_unique<EngineColor>(access_);
    }
    void SetTransparency(float transparency) override {
        // A value out of range throws before the assignment, so the former transparency stands and
        // the shape is not marked as changed.
        access_.Editable(InsertedKind::TextEffect).Transparency = Fraction(transparency, "透明度");
        access_.Changed();
    }

  private:
    ShapeAccess access_;
};

// The outline of a text effect; its visibility is kept as Stroked. The object can be fetched for
// another live shape too, but setting it is then refused.
class EngineLine : public word::LineFormat {
  public:
    explicit EngineLine(ShapeAccess access) : access_(std::move(access)) {}
    void SetVisible(bool visible) override {
        access_.Editable(InsertedKind::TextEffect).Stroked = visible;
        access_.Changed();
    }

  private:
    ShapeAccess access_;
};

class EngineTextEffect : public word::TextEffectFormat {
  public:
    explicit EngineTextEffect(ShapeAccess access) : access_(std::move(access)) {}
    void SetNormalizedHeight(bool normalized) override {
        access_.Editable(InsertedKind::TextEffect).NormalizedHeight = normalized;
        access_.Changed();
    }

  private:
    ShapeAccess access_;
};

// Wrapping applies to pictures and text effects alike, so the setters use the Editable that takes
// no kind.
class EngineWrap : public word::WrapFormat {
  public:
    explicit EngineWrap(ShapeAccess access) : access_(std::move(access)) {}
    void SetAllowOverlap(bool allow) override {
        access_.Editable().AllowOverlap = allow;
        access_.Changed();
    }
    void SetSide(int side) override {
        // Checked before the shape is looked up, so a bad side is reported first even when the
        // shape could not be edited.
        if (!IsWrapSide(side))
            ThrowAutomation("环绕方式的边值无效。");
        access_.Editable().WrapSide = side;
        access_.Changed();
    }
    int Type() override {
        // Uses Live and not Editable, so the wrapping of shapes read from the document can be
        // asked for as well.
        return AtPortEdge([&] { return ShapeWrapType(access_.Live()); });
    }
    // Square, top and bottom, in front of the text (wdWrapNone) and behind it.
    void SetType(int type) override {
        InsertedShape& shape = access_.Editable();
        // The accepted numbers follow Word's wrap types. Others are refused before a field is
        // written, so the shape keeps its former wrapping.
        if (type != 0 && type != 3 && type != 4 && type != 5) {
            ThrowAutomation("内置引擎不支持该文字环绕方式（" + std::to_string(type) + "）。");
        }
        shape.WrapType = type;
        // Type 5 sets the flag, and 0, 3 and 4 clear it. ZOrder writes the same flag, so of the
        // two calls the later one decides.
        shape.BehindText = type == 5;
        access_.Changed();
    }

  private:
    ShapeAccess access_;
};

// Brightness and contrast, which only inserted pictures have; both are fractions from 0 to 1.
class EnginePictureFormat : public word::PictureFormat {
  public:
    explicit EnginePictureFormat(ShapeAccess access) : access_(std::move(access)) {}
    void SetBrightness(float brightness) override {
        access_.Editable(InsertedKind::Picture).Brightness = Fraction(brightness, "亮度");
        access_.Changed();
    }
    void SetContrast(float contrast) override {
        access_.Editable(InsertedKind::Picture).Contrast = Fraction(contrast, "对比度");
        access_.Changed();
    }

  private:
    ShapeAccess access_;
};

// Wraps one shape or the page background. Questions and deletion go through Live and so work for
// shapes read from the document; settings go through Editable and need an inserted shape. The
// background gets no further than Fill.
class EngineShape : public word::Shape {
  public:
    explicit EngineShape(ShapeAccess access) : access_(std::move(access)) {}

    int Type() override {
        return AtPortEdge([&] { return FloatingShapeType(access_.Live()); });
    }
    std::string Name() override {
        return AtPortEdge([&] { return ShapeName(access_.Live()); });
    }
    void SetName(const std::string& name) override {
        InsertedShape& shape = access_.Editable();
        // Whitespace and the characters with a meaning in XML. A name holding one of them is
        // refused, not escaped or changed.
        const auto markup = [](char c) {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '<' || c == '>' ||
                   c == '&' || c == '"' || c == '\'';
        };
        if (name.empty() || std::any_of(name.begin(), name.end(), markup))
            ThrowAutomation("图形名称不能为空，也不能含空格或标记字符。");
        shape.Name = name;
        access_.Changed();
    }
    float Width() override {
        return AtPortEdge([&] { return static_cast<float>(ShapeWidth(access_.Live())); });
    }
    float Height() override {
        return AtPortEdge([&] { return static_cast<float>(ShapeHeight(access_.Live())); });
    }
    void SetWidth(float width) override { Resize(width, true); }
    void SetHeight(float height) override { Resize(height, false); }
    void SetRotation(float degrees) override {
        // fmod keeps the sign of its argument, hence the correction below: 450 gives 90, while -90
        // stays -90 and becomes 270.
        double rotation = std::fmod(static_cast<double>(degrees), 360.0);
        if (rotation < 0)
            rotation += 360.0;
        access_.Editable().Rotation = rotation;
        access_.Changed();
    }
    void SetLockAspectRatio(bool lock) override {
        access_.Editable().LockAspectRatio = lock;
        access_.Changed();
    }
    void Select() override {
        ShapeRecord& shape = access_.Live();
        SelectionState& selection = access_.Application().Selection;
        // A shape in another document starts a new selection there. In the same document the
        // section and header kind already selected are kept, and only the two fields below change.
        if (selection.Document != access_.Document()) {
            selection = SelectionState::At(access_.Document());
        }
        // Taken from the story that owns the shape, so selecting a body shape also leaves a header
        // that was on show.
        selection.HeaderOnShow = shape.Owner->IsHeaderOrFooter();
        // The handle is stored, not the record, so that the selection can check through LiveShape
        // whether the shape is still there.
        selection.Shape = access_.Handle();
    }
    void Delete() override {
        ShapeRecord& shape = access_.Live();
        AtPortEdge([&] { shape.Owner->Delete(shape); });
    }
    std::unique_ptr<word::FillFormat> Fill() override {
        // The background skips this check because Live refuses it. For it a closed document is
        // found out later, when EngineFill asks for the document.
        if (!access_.IsBackground())
            access_.Live();
        return std::make_unique<EngineFill>(access_);
    }
    std::unique_ptr<word::LineFormat> Line() override {
        // Refuses a deleted shape or a closed document at once. The format checks again with each
        // setting, since either can happen while the caller holds it.
        access_.Live();
        return std::make_unique<EngineLine>(access_);
    }
    std::unique_ptr<word::TextEffectFormat> TextEffect() override {
        access_.Live();
        return std::make_unique<EngineTextEffect>(access_);
    }
    std::unique_ptr<word::WrapFormat> WrapFormat() override {
        access_.Live();
        return std::make_unique<EngineWrap>(access_);
    }
    void SetRelativeHorizontalPosition(int relativeTo) override {
        // An invalid reference is refused before the shape is looked up, and so before anything is
        // stored.
        CheckRelative(relativeTo);
        access_.Editable().RelativeHorizontal = relativeTo;
        access_.Changed();
    }
    void SetRelativeVerticalPosition(int relativeTo) override {
        CheckRelative(relativeTo);
        access_.Editable().RelativeVertical = relativeTo;
        access_.Changed();
    }
    void SetLeft(float left) override {
        access_.Editable().Left = left;
        access_.Changed();
    }
    void SetTop(float top) override {
        access_.Editable().Top = top;
        access_.Changed();
    }
    void ScaleWidth(float factor, bool relativeToOriginalSize, int scale) override {
        Scale(factor, relativeToOriginalSize, scale, true);
    }
    void ScaleHeight(float factor, bool relativeToOriginalSize, int scale) override {
        Scale(factor, relativeToOriginalSize, scale, false);
    }
    std::unique_ptr<word::PictureFormat> PictureFormat() override {
        access_.Live();
        return std::make_unique<EnginePictureFormat>(access_);
    }
    void ZOrder(int zOrderCommand) override {
        constexpr int kBringInFrontOfText = 4;
        InsertedShape& shape = access_.Editable();
        if (zOrderCommand != word::msoSendBehindText && zOrderCommand != kBringInFrontOfText) {
            ThrowAutomation("内置引擎只支持置于文字下方或浮于文字上方。");
        }
        // Only the flag changes and the wrap type stays as set, so a shape can be moved behind the
        // text and back without losing it.
        shape.BehindText = zOrderCommand == word::msoSendBehindText;
        access_.Changed();
    }

  private:
    static void CheckRelative(int relativeTo) {
        if (!IsRelativePosition(relativeTo))
            ThrowAutomation("图形位置的参照对象无效。");
    }

    // With the aspect ratio locked, the other side follows in the same proportion.
    void Resize(double size, bool width) {
        // Both sides change under one Changed call. SetWidth, SetHeight and Scale end up here, so
        // the size check and the aspect ratio are handled in one place.
        InsertedShape& shape = access_.Editable();
        // Negated so that NaN is refused along with zero and negative sizes.
        if (!(size > 0))
            ThrowAutomation("图形的宽度和高度必须大于 0。");
        double& changed = width ? shape.Width : shape.Height;
        double& other = width ? shape.Height : shape.Width;
        // The other side must be worked out while the old size is still in place. For 200 by 100
        // and a new width of 300 the factor is 1.5, so the height becomes 150 and then the width
        // 300. A former size of 0 has no proportion to keep and would be divided by, so the other
        // side is left alone.
        if (shape.LockAspectRatio && changed > 0)
            other *= size / changed;
        changed = size;
        access_.Changed();
    }

    void Scale(float factor, bool relativeToOriginalSize, int scale, bool width) {
        const InsertedShape& shape = access_.Editable();
        if (scale != word::msoScaleFromTopLeft) {
            ThrowAutomation("内置引擎只支持以左上角为基准缩放图形。");
        }
        // The natural size does not change with scaling, so a repeated call does not add up: a
        // natural width of 400 scaled by 0.5 gives 200 each time. Relative to the current size, a
        // second call would give 100.
        const double base = width ? (relativeToOriginalSize ? shape.NaturalWidth : shape.Width)
                                  : (relativeToOriginalSize ? shape.NaturalHeight : shape.Height);
        // A factor of zero or below, applied to a positive size, yields a size that Resize
        // refuses. With the aspect ratio locked the other side follows here too.
        Resize(base * factor, width);
    }

    ShapeAccess access_;
};

}  // namespace

// The handle is not checked here but on use, by ShapeAccess::Live. It must not be null, as a null
// handle would make this the page background.
std::unique_ptr<word::Shape> MakeShape(ApplicationPtr application, DocumentPtr document,
                                       ShapeHandle shape) {
    return std::make_unique<EngineShape>(
        ShapeAccess(std::move(application), std::move(document), std::move(shape)));
}

std::unique_ptr<word::Shape> MakeBackground(DocumentPtr document) {
    // Must stay ahead of the next line, which moves the pointer away. It refuses a closed document
    // before a shape object is made.
    document->Document();
    // The null handle is what marks the background. The application may be null as well, since its
    // one user, Select, is refused for the background.
    return std::make_unique<EngineShape>(ShapeAccess(nullptr, std::move(document), nullptr));
}

}  // namespace inkveil::engine
