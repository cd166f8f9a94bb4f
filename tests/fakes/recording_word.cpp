/*
 * Keeps a word processor in memory whose objects write a call into the Recorder before acting on
 * it, so a failure injected there leaves the model untouched. The factory makes an application,
 * the application opens a FakeDocument registered by its path, and sections, headers, shapes and
 * their formats are reached from there through short-lived wrappers. The wrappers of one
 * application share one State: the open document, the section of the selection and the selected
 * shape. What tests set up and check lives in the FakeDocument, not in the wrappers. Sections and
 * headers read through the State's document, so they need Open before them and no Close since.
 */
#include "fakes/recording_word.h"

#include <algorithm>
#include <sstream>

namespace inkveil::testing {

// Seven significant digits in the stream's default notation, without trailing zeros: 0.85f widened
// to double is 0.8500000238 and is written "0.85", 400.0 is written "400". More digits would show
// the float's rounding in the record. From ten million on the result turns to exponent form,
// "1e+07".
std::string FormatNumber(double value) {
    std::ostringstream out;
    out.precision(7);
    out << value;
    return out.str();
}

// Adds to the failures already set and replaces none. Counting starts here: calls recorded earlier
// don't count towards occurrence. With an occurrence of 0 the failure doesn't come, as the
// countdown is tested for zero only after it is lowered.
void Recorder::FailAt(const std::string& call, const std::string& description, int occurrence) {
    failures_.push_back({call, description, occurrence});
}

// The one place where calls enter the record and injected failures are thrown. The wrappers call
// it first and change the model after it, so a throw from here stands for a call that had no
// effect.
void Recorder::Record(const std::string& call) {
    // Runs before the call is in Calls, so a test holding the run here finds only the calls before
    // it in the record. If the hook throws, the call is not recorded.
    if (BeforeCall) {
        BeforeCall(call);
    }
    // Recorded before the failures are looked at: a call that fails is in the record too, and
    // CountOf and IndexOf find it.
    Calls.push_back(call);
    for (Failure& failure : failures_) {
        // The countdown falls only on a matching call, as the text is compared first. Set to 2,
        // the first match leaves 1 and passes, the second reaches 0 and throws, the third goes to
        // -1 and passes again: a failure comes once.
        if (failure.Call == call && --failure.Remaining == 0) {
            throw word::AutomationError(failure.Description);
        }
    }
}

int Recorder::IndexOf(const std::string& call, int from) const {
    // A start past the end is brought back to the end, where nothing is found and -1 is returned.
    // A negative from turns into a huge unsigned number and ends the same way.
    const auto begin = Calls.begin() + std::min<std::size_t>(from, Calls.size());
    const auto it = std::find(begin, Calls.end(), call);
    // Counted from the start of the record, not from the given start, so the result plus one can
    // be passed as from to find the next equal call.
    return it == Calls.end() ? -1 : static_cast<int>(it - Calls.begin());
}

int Recorder::CountOf(const std::string& call) const {
    return static_cast<int>(std::count(Calls.begin(), Calls.end(), call));
}

namespace {

std::string Bool(bool value) {
    return value ? "true" : "false";
}

// What the objects of one application instance share: the open document and the selection.
struct State {
    explicit State(Recorder& r) : recorder(r) {}
    Recorder& recorder;
    // Null until a document is opened and again once it is closed. Not owned: it points into the
    // Recorder's Documents.
    FakeDocument* document = nullptr;
    // Counted from 0, unlike the indexes of the object model. Selecting a section's range sets it;
    // selecting a header's range or a shape does not.
    std::size_t section = 0;  // the section the selection lies in
    std::shared_ptr<FakeShape> selected;
    // The list the selected shape is in, so that deleting the selection takes it out of the right
    // one. Set and cleared together with selected.
    ShapeList* selectedOwner = nullptr;

    void Record(const std::string& call) const { recorder.Record(call); }
};
using StatePtr = std::shared_ptr<State>;

// Compares pointers, not contents, so of two like shapes only the given one goes. The shapes after
// it move down one index: a caller deleting by index goes from the last to the first. A shape no
// longer in the list changes nothing.
void Remove(ShapeList& list, const std::shared_ptr<FakeShape>& shape) {
    list.erase(std::remove(list.begin(), list.end(), shape), list.end());
}

// The header that a section's header of one kind is: its own, or the one it links to.
std::string HeaderIdentity(const FakeDocument& document, std::size_t section, int index) {
    // Goes back while the header is linked. For section 2 (the third) and index 1, with links in
    // the third and second sections, the result is "section1.header1"; without the second's link
    // it is "section2.header1". The first section ends the walk whatever its own flag says, as
    // there is none before it. Index counts from 1, the flags from 0.
    while (section > 0 && document.Sections.at(section).LinkToPrevious.at(index - 1)) {
        --section;
    }
    return "section" + std::to_string(section + 1) + ".header" + std::to_string(index);
}

class FakeColor : public word::ColorFormat {
  public:
    // The prefix is the path of the call so far, such as "Shape.Fill.ForeColor", to which each
    // member adds its own name. The format wrappers are given it because the same format can hang
    // on a shape, the selection or the background.
    FakeColor(StatePtr state, std::string prefix) : s_(std::move(state)), p_(std::move(prefix)) {}
    void SetRGB(int rgb) override { s_->Record(p_ + ".RGB = " + std::to_string(rgb)); }

  private:
    StatePtr s_;
    std::string p_;
};

class FakeFill : public word::FillFormat {
  public:
    FakeFill(StatePtr state, std::string prefix) : s_(std::move(state)), p_(std::move(prefix)) {}
    void SetVisible(bool v) override { s_->Record(p_ + ".Visible = " + Bool(v)); }
    void Solid() override { s_->Record(p_ + ".Solid"); }
    // Getting the sub-object is not recorded by itself; it shows in the prefix of what is called
    // on it, as in "Shape.Fill.ForeColor.RGB = 255".
    std::unique_ptr<word::ColorFormat> ForeColor() override {
        return std::make_unique<FakeColor>(s_, p_ + ".ForeColor");
    }
    void SetTransparency(float t) override {
        s_->Record(p_ + ".Transparency = " + FormatNumber(t));
    }

  private:
    StatePtr s_;
    std::string p_;
};

class FakeLine : public word::LineFormat {
  public:
    FakeLine(StatePtr state, std::string prefix) : s_(std::move(state)), p_(std::move(prefix)) {}
    void SetVisible(bool v) override { s_->Record(p_ + ".Visible = " + Bool(v)); }

  private:
    StatePtr s_;
    std::string p_;
};

class FakeTextEffect : public word::TextEffectFormat {
  public:
    FakeTextEffect(StatePtr state, std::string prefix)
        : s_(std::move(state)), p_(std::move(prefix)) {}
    void SetNormalizedHeight(bool v) override { s_->Record(p_ + ".NormalizedHeight = " + Bool(v)); }

  private:
    StatePtr s_;
    std::string p_;
};

// Unlike the other formats, this one keeps the shape: the wrap type is stored in it and can be
// read back through another wrapper of the same shape. Overlap and side are only recorded.
class FakeWrap : public word::WrapFormat {
  public:
    FakeWrap(StatePtr state, std::string prefix, std::shared_ptr<FakeShape> shape)
        : s_(std::move(state)), p_(std::move(prefix)), shape_(std::move(shape)) {}
    int Type() override {
        s_->Record(p_ + ".Type");
        if (!shape_)
            throw word::AutomationError("no shape");
        return shape_->WrapType;
    }
    void SetAllowOverlap(bool v) override { s_->Record(p_ + ".AllowOverlap = " + Bool(v)); }
    void SetSide(int v) override { s_->Record(p_ + ".Side = " + std::to_string(v)); }
    void SetType(int v) override {
        s_->Record(p_ + ".Type = " + std::to_string(v));
        // Without a shape, as for the background, setting the type is recorded and has no further
        // effect, while reading it throws.
        if (shape_)
            shape_->WrapType = v;
    }

  private:
    StatePtr s_;
    std::string p_;
    std::shared_ptr<FakeShape> shape_;
};

class FakePicture : public word::PictureFormat {
  public:
    FakePicture(StatePtr state, std::string prefix) : s_(std::move(state)), p_(std::move(prefix)) {}
    void SetBrightness(float v) override { s_->Record(p_ + ".Brightness = " + FormatNumber(v)); }
    void SetContrast(float v) override { s_->Record(p_ + ".Contrast = " + FormatNumber(v)); }

  private:
    StatePtr s_;
    std::string p_;
};

// One shape, a shape range (the selected shape) or the document background.
class FakeShapeObject : public word::Shape {
  public:
    // The shape is null for the background and for an empty selection; the owner is null along
    // with it. Sharing the shape keeps this wrapper usable after the shape has left its list.
    FakeShapeObject(StatePtr state, std::string prefix, std::shared_ptr<FakeShape> shape,
                    ShapeList* owner)
        : s_(std::move(state)), p_(std::move(prefix)), shape_(std::move(shape)), owner_(owner) {}

    int Type() override {
        s_->Record(p_ + ".Type");
        return Target().Type;
    }
    std::string Name() override {
        s_->Record(p_ + ".Name");
        return Target().Name;
    }
    void SetName(const std::string& name) override {
        s_->Record(p_ + ".Name = " + name);
        Target().Name = name;
    }
    float Width() override {
        s_->Record(p_ + ".Width");
        return Target().Width;
    }
    // The record holds only the width asked for. With the aspect ratio locked the height changes
    // as well, without a call of its own in the record.
    void SetWidth(float w) override {
        s_->Record(p_ + ".Width = " + FormatNumber(w));
        Resize(Target(), &FakeShape::Width, &FakeShape::Height, w);
    }
    float Height() override {
        s_->Record(p_ + ".Height");
        return Target().Height;
    }
    void SetHeight(float h) override {
        s_->Record(p_ + ".Height = " + FormatNumber(h));
        Resize(Target(), &FakeShape::Height, &FakeShape::Width, h);
    }
    void SetRotation(float r) override { s_->Record(p_ + ".Rotation = " + FormatNumber(r)); }
    // Takes effect on later size changes only; the present width and height stay as they are.
    void SetLockAspectRatio(bool v) override {
        s_->Record(p_ + ".LockAspectRatio = " + Bool(v));
        Target().AspectRatioLocked = v;
    }
    // Only notes which shape is selected and where it is kept. Selection.ShapeRange and
    // Selection.Delete work on this later.
    void Select() override {
        s_->Record(p_ + ".Select");
        s_->selected = shape_;
        s_->selectedOwner = owner_;
    }
    // Leaves the selection alone: if this shape was selected it stays so, and deleting the
    // selection afterwards finds nothing more to remove from the list.
    void Delete() override {
        s_->Record(p_ + ".Delete");
        if (owner_ != nullptr) {
            Remove(*owner_, shape_);
        }
    }
    std::unique_ptr<word::FillFormat> Fill() override {
        return std::make_unique<FakeFill>(s_, p_ + ".Fill");
    }
    std::unique_ptr<word::LineFormat> Line() override {
        return std::make_unique<FakeLine>(s_, p_ + ".Line");
    }
    std::unique_ptr<word::TextEffectFormat> TextEffect() override {
        return std::make_unique<FakeTextEffect>(s_, p_ + ".TextEffect");
    }
    // Hands on the shape itself, so that a wrap type set through the format is the one ZOrder and
    // later wrappers see.
    std::unique_ptr<word::WrapFormat> WrapFormat() override {
        return std::make_unique<FakeWrap>(s_, p_ + ".WrapFormat", shape_);
    }
    void SetRelativeHorizontalPosition(int v) override {
        s_->Record(p_ + ".RelativeHorizontalPosition = " + std::to_string(v));
    }
    void SetRelativeVerticalPosition(int v) override {
        s_->Record(p_ + ".RelativeVerticalPosition = " + std::to_string(v));
    }
    // The position is kept nowhere but in the record, as a FakeShape has no field for it; a test
    // checks it by the text of the call.
    void SetLeft(float v) override { s_->Record(p_ + ".Left = " + FormatNumber(v)); }
    void SetTop(float v) override { s_->Record(p_ + ".Top = " + FormatNumber(v)); }
    // Relative scales from the original size, otherwise from the present one. A locked 100 by 50
    // shape scaled by 0.5 in width and then in height, both relative, ends at 50 by 25, since the
    // second call finds the height already at 50 * 0.5. Not relative, the second call would halve
    // both sides again, to 25 by 12.5. The scale argument is only recorded.
    void ScaleWidth(float f, bool relative, int scale) override {
        s_->Record(p_ + ".ScaleWidth(" + FormatNumber(f) + ", " + Bool(relative) + ", " +
                   std::to_string(scale) + ")");
        FakeShape& shape = Target();
        Resize(shape, &FakeShape::Width, &FakeShape::Height,
               (relative ? shape.OriginalWidth : shape.Width) * f);
    }
    void ScaleHeight(float f, bool relative, int scale) override {
        s_->Record(p_ + ".ScaleHeight(" + FormatNumber(f) + ", " + Bool(relative) + ", " +
                   std::to_string(scale) + ")");
        FakeShape& shape = Target();
        Resize(shape, &FakeShape::Height, &FakeShape::Width,
               (relative ? shape.OriginalHeight : shape.Height) * f);
    }
    std::unique_ptr<word::PictureFormat> PictureFormat() override {
        return std::make_unique<FakePicture>(s_, p_ + ".PictureFormat");
    }
    void ZOrder(int command) override {
        s_->Record(p_ + ".ZOrder(" + std::to_string(command) + ")");
        // Sending a shape behind the text also changes its wrap type, which WrapFormat.Type then
        // reports. Other commands are recorded without effect and so pass even without a shape.
        if (command == word::msoSendBehindText)
            Target().WrapType = word::wdWrapBehind;
    }

  private:
    // Sets one side; with the aspect ratio locked the other follows in proportion.
    static void Resize(FakeShape& shape, float FakeShape::*side, float FakeShape::*other,
                       float value) {
        // The other side is worked out first, as it needs the old value of this one: a locked 100
        // by 50 shape set to a width of 400 gets a height of 50 * 400 / 100 = 200. A side of 0
        // gives no proportion to keep, and the test avoids dividing by it.
        if (shape.AspectRatioLocked && shape.*side > 0)
            shape.*other = shape.*other * value / shape.*side;
        shape.*side = value;
    }
    // The way to the shape's data for the members that need it. Without a shape they fail with an
    // AutomationError, as a failed call to the word processor does, and the call is already in the
    // record by then.
    FakeShape& Target() {
        if (!shape_) {
            throw word::AutomationError("no shape");
        }
        return *shape_;
    }

    StatePtr s_;
    std::string p_;
    std::shared_ptr<FakeShape> shape_;
    // Not owned: a list inside the FakeDocument, which has to outlive this wrapper. Null when
    // there is no list to delete from.
    ShapeList* owner_;
};

// One collection over a list it doesn't own, used for the body and for the headers alike; the
// prefix tells them apart in the record. The label marks where a shape belongs when it is added
// without a header as its anchor.
class FakeShapes : public word::Shapes {
  public:
    FakeShapes(StatePtr state, std::string prefix, ShapeList& list, std::string addLabel)
        : s_(std::move(state)), p_(std::move(prefix)), list_(list), label_(std::move(addLabel)) {}

    int Count() override {
        s_->Record(p_ + ".Count");
        return static_cast<int>(list_.size());
    }
    std::unique_ptr<word::Shape> Item(int index) override {
        s_->Record(p_ + ".Item(" + std::to_string(index) + ")");
        // Indexes run from 1 to the size of the list. The test comes before the vector is read,
        // which does not check for itself.
        if (index < 1 || index > static_cast<int>(list_.size())) {
            throw word::AutomationError("集合所要求的成员不存在。");
        }
        // Named "Shape" whichever collection it came from, so the calls on it read the same for
        // body and header shapes.
        return std::make_unique<FakeShapeObject>(s_, "Shape", list_[index - 1], &list_);
    }
    std::unique_ptr<word::Shape> AddTextEffect(int preset, const std::string& text,
                                               const std::string& font, float size, bool bold,
                                               bool italic, float left, float top,
                                               word::Range* anchor) override {
        // The text, font and size stay only in the record; the new shape knows its type, not its
        // text. The anchor comes last and is left out when null.
        s_->Record(p_ + ".AddTextEffect(" + std::to_string(preset) + ", " + text + ", " + font +
                   ", " + FormatNumber(size) + ", " + Bool(bold) + ", " + Bool(italic) + ", " +
                   FormatNumber(left) + ", " + FormatNumber(top) + AnchorText(anchor) + ")");
        return Add(word::msoTextEffect, anchor);
    }
    std::unique_ptr<word::Shape> AddPicture(const std::string& file, bool link, bool save,
                                            word::Range* anchor) override {
        s_->Record(p_ + ".AddPicture(" + file + ", " + Bool(link) + ", " + Bool(save) +
                   AnchorText(anchor) + ")");
        return Add(word::msoPicture, anchor);
    }

  private:
    // Defined further down, with Add, because both need FakeHeaderRange complete for their
    // dynamic_cast.
    static std::string AnchorText(word::Range* anchor);
    std::unique_ptr<word::Shape> Add(int type, word::Range* anchor);
    std::unique_ptr<word::Shape> AddLabelled(int type, const std::string& label) {
        auto shape = std::make_shared<FakeShape>();
        shape->Type = type;
        // A size above 0 from the start, so that a locked aspect ratio has a proportion to keep.
        // The original size is the same, as the base for relative scaling.
        shape->Width = shape->OriginalWidth = 100;
        shape->Height = shape->OriginalHeight = 50;
        shape->Label = label;
        // This is what a header's ShapeRange selects by. A body shape gets "body" here, which is
        // no header's identity, so no header range lists it.
        shape->Header = label;
        list_.push_back(shape);
        return std::make_unique<FakeShapeObject>(s_, "Shape", shape, &list_);
    }

    StatePtr s_;
    std::string p_;
    ShapeList& list_;
    std::string label_;
};

class FakeInlineShape : public word::InlineShape {
  public:
    FakeInlineShape(StatePtr state, std::shared_ptr<FakeShape> shape, ShapeList& owner)
        : s_(std::move(state)), shape_(std::move(shape)), owner_(owner) {}
    int Type() override {
        s_->Record("InlineShape.Type");
        return shape_->Type;
    }
    float Width() override {
        s_->Record("InlineShape.Width");
        return shape_->Width;
    }
    float Height() override {
        s_->Record("InlineShape.Height");
        return shape_->Height;
    }
    void Delete() override {
        s_->Record("InlineShape.Delete");
        Remove(owner_, shape_);
    }

  private:
    StatePtr s_;
    std::shared_ptr<FakeShape> shape_;
    ShapeList& owner_;
};

class FakeInlineShapes : public word::InlineShapes {
  public:
    FakeInlineShapes(StatePtr state, ShapeList& list) : s_(std::move(state)), list_(list) {}
    int Count() override {
        s_->Record("Document.InlineShapes.Count");
        return static_cast<int>(list_.size());
    }
    std::unique_ptr<word::InlineShape> Item(int index) override {
        s_->Record("Document.InlineShapes.Item(" + std::to_string(index) + ")");
        if (index < 1 || index > static_cast<int>(list_.size())) {
            throw word::AutomationError("集合所要求的成员不存在。");
        }
        return std::make_unique<FakeInlineShape>(s_, list_[index - 1], list_);
    }

  private:
    StatePtr s_;
    ShapeList& list_;
};

// Holds only a section and an index and looks everything else up in the open document at each
// call, so several wrappers of the same header agree.
class FakeHeaderFooter : public word::HeaderFooter {
  public:
    // index: 1 primary, 2 first page, 3 even pages.
    FakeHeaderFooter(StatePtr state, std::size_t section, int index)
        : s_(std::move(state)), section_(section), index_(index) {}
    bool Exists() override {
        s_->Record("HeaderFooter.Exists");
        return s_->document->Sections.at(section_).HeaderExists.at(index_ - 1);
    }
    bool LinkToPrevious() override {
        s_->Record("HeaderFooter.LinkToPrevious");
        // The first section reports false without a look at its flag, which is true by default in
        // FakeSection.
        return section_ > 0 && s_->document->Sections.at(section_).LinkToPrevious.at(index_ - 1);
    }
    std::unique_ptr<word::Shapes> Shapes() override {
        s_->Record("HeaderFooter.Shapes");
        // The list is that of all the document's headers and footers, so Count and Item here go
        // beyond this one header. The identity only labels what is added; the shapes of one header
        // alone come from its Range.
        return std::make_unique<FakeShapes>(s_, "HeaderFooter.Shapes", s_->document->HeaderShapes,
                                            HeaderIdentity(*s_->document, section_, index_));
    }
    std::unique_ptr<word::Range> Range() override;

  private:
    StatePtr s_;
    std::size_t section_;
    int index_;
};

// The shapes anchored in one header.
class FakeShapeRange : public word::ShapeRange {
  public:
    FakeShapeRange(StatePtr state, std::string header)
        : s_(std::move(state)), header_(std::move(header)) {}
    int Count() override {
        s_->Record("Range.ShapeRange.Count");
        return static_cast<int>(Anchored().size());
    }
    std::unique_ptr<word::Shape> Item(int index) override {
        s_->Record("Range.ShapeRange.Item(" + std::to_string(index) + ")");
        const ShapeList anchored = Anchored();
        if (index < 1 || index > static_cast<int>(anchored.size())) {
            throw word::AutomationError("集合所要求的成员不存在。");
        }
        // The owner is the document's list, not the filtered copy: Delete has to take the shape
        // out of the document, and the copy is gone when this method returns.
        return std::make_unique<FakeShapeObject>(s_, "Shape", anchored[index - 1],
                                                 &s_->document->HeaderShapes);
    }

  private:
    // Filtered anew at each call, in the order of the document's list, so a shape deleted or added
    // in between changes the count and the indexes at once.
    ShapeList Anchored() const {
        ShapeList anchored;
        for (const auto& shape : s_->document->HeaderShapes) {
            if (shape->Header == header_)
                anchored.push_back(shape);
        }
        return anchored;
    }
    StatePtr s_;
    std::string header_;
};

class FakeHeaderRange : public word::Range {
  public:
    FakeHeaderRange(StatePtr state, std::string header)
        : s_(std::move(state)), header_(std::move(header)) {}
    // Only recorded. The State's section stays as it was, so Selection.HeaderFooter still goes by
    // the last section range selected.
    void Select() override { s_->Record("HeaderFooter.Range.Select"); }
    std::unique_ptr<word::ShapeRange> ShapeRange() override {
        s_->Record("HeaderFooter.Range.ShapeRange");
        return std::make_unique<FakeShapeRange>(s_, header_);
    }
    // Read by FakeShapes when this range is given as an anchor, to learn which header the new
    // shape belongs to.
    const std::string& Header() const { return header_; }

  private:
    StatePtr s_;
    std::string header_;
};

std::unique_ptr<word::Range> FakeHeaderFooter::Range() {
    s_->Record("HeaderFooter.Range");
    // The links are followed here, once: the range of a linked header is that of the header it
    // links to and lists the same shapes. Changing LinkToPrevious later doesn't move a range
    // already made.
    return std::make_unique<FakeHeaderRange>(s_, HeaderIdentity(*s_->document, section_, index_));
}

std::string FakeShapes::AnchorText(word::Range* anchor) {
    if (anchor == nullptr)
        return "";
    // Yields ", anchor section1.header1" for a header's range and ", anchor range" for one of
    // another kind, such as a section's.
    const auto* header = dynamic_cast<FakeHeaderRange*>(anchor);
    return ", anchor " + (header != nullptr ? header->Header() : std::string("range"));
}

std::unique_ptr<word::Shape> FakeShapes::Add(int type, word::Range* anchor) {
    // The cast gives null both for a null anchor and for a range that is not a header's; in either
    // case the collection's own label is used.
    const auto* header = dynamic_cast<FakeHeaderRange*>(anchor);
    return AddLabelled(type, header != nullptr ? header->Header() : label_);
}

class FakeHeaders : public word::HeadersFooters {
  public:
    FakeHeaders(StatePtr state, std::size_t section) : s_(std::move(state)), section_(section) {}
    int Count() override {
        s_->Record("Headers.Count");
        // Always the three kinds, whether or not the section has them; which ones it has is told
        // by Exists of each.
        return 3;
    }
    std::unique_ptr<word::HeaderFooter> Item(int index) override {
        s_->Record("Headers.Item(" + std::to_string(index) + ")");
        return std::make_unique<FakeHeaderFooter>(s_, section_, index);
    }

  private:
    StatePtr s_;
    std::size_t section_;
};

class FakePageSetup : public word::PageSetup {
  public:
    FakePageSetup(StatePtr state, std::size_t section) : s_(std::move(state)), section_(section) {}
    float TopMargin() override { return Read("TopMargin", &FakeSection::TopMargin); }
    float BottomMargin() override { return Read("BottomMargin", &FakeSection::BottomMargin); }
    float LeftMargin() override { return Read("LeftMargin", &FakeSection::LeftMargin); }
    float RightMargin() override { return Read("RightMargin", &FakeSection::RightMargin); }
    float HeaderDistance() override { return Read("HeaderDistance", &FakeSection::HeaderDistance); }
    float FooterDistance() override { return Read("FooterDistance", &FakeSection::FooterDistance); }
    float PageWidth() override { return Read("PageWidth", &FakeSection::PageWidth); }
    float PageHeight() override { return Read("PageHeight", &FakeSection::PageHeight); }

  private:
    // Serves all the measures: the name goes into the record and the member pointer picks the
    // field, so the two have to be passed as a matching pair.
    float Read(const char* name, float FakeSection::*member) {
        s_->Record(std::string("PageSetup.") + name);
        return s_->document->Sections.at(section_).*member;
    }

    StatePtr s_;
    std::size_t section_;
};

class FakeRange : public word::Range {
  public:
    FakeRange(StatePtr state, std::size_t section) : s_(std::move(state)), section_(section) {}
    void Select() override {
        s_->Record("Section.Range.Select");
        // Ties later calls on the selection to this section: Selection.HeaderFooter takes its
        // header from here.
        s_->section = section_;
    }
    std::unique_ptr<word::ShapeRange> ShapeRange() override {
        s_->Record("Section.Range.ShapeRange");
        throw word::AutomationError("the fake lists no body shapes by range");
    }

  private:
    StatePtr s_;
    std::size_t section_;
};

class FakeSectionObject : public word::Section {
  public:
    FakeSectionObject(StatePtr state, std::size_t section)
        : s_(std::move(state)), section_(section) {}
    // Neither this nor PageSetup is recorded by itself, unlike Headers; the calls made on the
    // results are.
    std::unique_ptr<word::Range> Range() override {
        return std::make_unique<FakeRange>(s_, section_);
    }
    std::unique_ptr<word::PageSetup> PageSetup() override {
        return std::make_unique<FakePageSetup>(s_, section_);
    }
    std::unique_ptr<word::HeadersFooters> Headers() override {
        s_->Record("Section.Headers");
        return std::make_unique<FakeHeaders>(s_, section_);
    }

  private:
    StatePtr s_;
    std::size_t section_;
};

class FakeSections : public word::Sections {
  public:
    explicit FakeSections(StatePtr state) : s_(std::move(state)) {}
    int Count() override {
        s_->Record("Document.Sections.Count");
        return static_cast<int>(s_->document->Sections.size());
    }
    std::unique_ptr<word::Section> Item(int index) override {
        s_->Record("Document.Sections.Item(" + std::to_string(index) + ")");
        // From counting from 1 to counting from 0. The index is not checked here: a wrong one
        // shows as std::out_of_range once the section's data is read.
        return std::make_unique<FakeSectionObject>(s_, static_cast<std::size_t>(index - 1));
    }

  private:
    StatePtr s_;
};

class FakeDocumentObject : public word::Document {
  public:
    FakeDocumentObject(StatePtr state, FakeDocument& document)
        : s_(std::move(state)), document_(document) {}
    std::unique_ptr<word::Sections> Sections() override {
        return std::make_unique<FakeSections>(s_);
    }
    std::unique_ptr<word::Shapes> Shapes() override {
        return std::make_unique<FakeShapes>(s_, "Document.Shapes", document_.BodyShapes, "body");
    }
    std::unique_ptr<word::InlineShapes> InlineShapes() override {
        return std::make_unique<FakeInlineShapes>(s_, document_.InlineShapes);
    }
    std::unique_ptr<word::Shape> Background() override {
        // No shape and no list: the fill and the other formats can be set and are recorded, while
        // size, name or type throw "no shape".
        return std::make_unique<FakeShapeObject>(s_, "Background", nullptr, nullptr);
    }
    void SetPassword(const std::string& password) override {
        s_->Record("Document.Password = " + password);
    }
    // An injected failure throws before anything is noted, leaving the document open. Otherwise
    // Saved tells whether saving was asked for, and with the State's pointer cleared the sections
    // and headers can no longer be read.
    void Close(bool saveChanges) override {
        s_->Record("Document.Close(" + Bool(saveChanges) + ")");
        document_.Closed = true;
        document_.Saved = saveChanges;
        s_->document = nullptr;
    }

  private:
    StatePtr s_;
    FakeDocument& document_;
};

class FakeDocuments : public word::Documents {
  public:
    explicit FakeDocuments(StatePtr state) : s_(std::move(state)) {}
    std::unique_ptr<word::Document> Open(const std::string& file,
                                         const std::string& password) override {
        s_->Record("Documents.Open(" + file + ", " + password + ")");
        // The path has to equal the key in Documents exactly. The password is only recorded, not
        // compared with anything.
        const auto it = s_->recorder.Documents.find(file);
        if (it == s_->recorder.Documents.end()) {
            throw word::AutomationError("找不到文档：" + file);
        }
        // One document at a time: opening another makes it the one that sections and headers are
        // read from. The pointer stays good when more documents are registered, as a std::map
        // doesn't move its elements.
        s_->document = &it->second;
        return std::make_unique<FakeDocumentObject>(s_, it->second);
    }

  private:
    StatePtr s_;
};

class FakeSelection : public word::Selection {
  public:
    explicit FakeSelection(StatePtr state) : s_(std::move(state)) {}
    std::unique_ptr<word::HeaderFooter> HeaderFooter() override {
        s_->Record("Selection.HeaderFooter");
        // The header of the section's first page: its own first-page header when it has one.
        const auto& section = s_->document->Sections.at(s_->section);
        // Element 1 of HeaderExists is the first-page header, which is index 2 of the object
        // model; without one the primary header, index 1, is taken.
        return std::make_unique<FakeHeaderFooter>(s_, s_->section, section.HeaderExists[1] ? 2 : 1);
    }
    std::unique_ptr<word::Shape> ShapeRange() override {
        s_->Record("Selection.ShapeRange");
        // Takes the shape selected at this moment; a later Select doesn't change the wrapper. With
        // nothing selected it is still returned, and fails only when the shape's data is needed.
        return std::make_unique<FakeShapeObject>(s_, "ShapeRange", s_->selected, s_->selectedOwner);
    }
    void Delete() override {
        s_->Record("Selection.Delete");
        if (s_->selectedOwner != nullptr) {
            Remove(*s_->selectedOwner, s_->selected);
        }
        // Cleared after the removal, which needs both. Deleting again is then recorded but removes
        // nothing.
        s_->selected.reset();
        s_->selectedOwner = nullptr;
    }

  private:
    StatePtr s_;
};

class FakeView : public word::View {
  public:
    explicit FakeView(StatePtr state) : s_(std::move(state)) {}
    void SetSeekView(int v) override {
        // Only recorded: the view has no influence on which header the selection gives.
        s_->Record("ActiveWindow.View.SeekView = " + std::to_string(v));
    }

  private:
    StatePtr s_;
};

class FakeWindow : public word::Window {
  public:
    explicit FakeWindow(StatePtr state) : s_(std::move(state)) {}
    std::unique_ptr<word::View> View() override { return std::make_unique<FakeView>(s_); }

  private:
    StatePtr s_;
};

class FakeOptions : public word::Options {
  public:
    explicit FakeOptions(StatePtr state) : s_(std::move(state)) {}
    void SetCheckGrammarAsYouType(bool v) override { Put("CheckGrammarAsYouType", v); }
    void SetCheckGrammarWithSpelling(bool v) override { Put("CheckGrammarWithSpelling", v); }
    void SetSaveNormalPrompt(bool v) override { Put("SaveNormalPrompt", v); }
    void SetSuggestSpellingCorrections(bool v) override { Put("SuggestSpellingCorrections", v); }
    void SetCheckSpellingAsYouType(bool v) override { Put("CheckSpellingAsYouType", v); }

  private:
    void Put(const char* name, bool v) {
        s_->Record(std::string("Application.Options.") + name + " = " + Bool(v));
    }
    StatePtr s_;
};

class FakeApplication : public word::Application {
  public:
    // Each application gets a State of its own, so two of them have separate selections and open
    // documents, but write into the same record and open from the same Documents. The Recorder has
    // to outlive them.
    explicit FakeApplication(Recorder& recorder) : s_(std::make_shared<State>(recorder)) {}
    std::unique_ptr<word::Options> Options() override { return std::make_unique<FakeOptions>(s_); }
    std::string Version() override {
        s_->Record("Application.Version");
        return s_->recorder.Version;
    }
    std::string Path() override {
        s_->Record("Application.Path");
        return s_->recorder.Path;
    }
    std::string StartupPath() override {
        s_->Record("Application.StartupPath");
        return s_->recorder.StartupPath;
    }
    void SetScreenUpdating(bool v) override {
        s_->Record("Application.ScreenUpdating = " + Bool(v));
    }
    void SetDisplayAlerts(int v) override {
        s_->Record("Application.DisplayAlerts = " + std::to_string(v));
    }
    void SetAutomationSecurity(int v) override {
        s_->Record("Application.AutomationSecurity = " + std::to_string(v));
    }
    std::unique_ptr<word::Documents> Documents() override {
        return std::make_unique<FakeDocuments>(s_);
    }
    std::unique_ptr<word::Window> ActiveWindow() override {
        return std::make_unique<FakeWindow>(s_);
    }
    std::unique_ptr<word::Selection> Selection() override {
        s_->Record("Application.Selection");
        return std::make_unique<FakeSelection>(s_);
    }
    // Only recorded: an open document is neither closed nor marked, so a test can tell a missing
    // Close from its Closed flag.
    void Quit() override { s_->Record("Application.Quit"); }

  private:
    StatePtr s_;
};

}  // namespace

std::unique_ptr<word::Application> FakeFactory::Create(const std::string& progId) {
    // Recorded first, so a refused attempt shows in the record too, while InstancesCreated counts
    // only the applications that were really made.
    recorder_.Record("CreateObject(" + progId + ")");
    if (recorder_.RefuseCreate) {
        throw word::AutomationError("ActiveX 部件不能创建对象");
    }
    ++recorder_.InstancesCreated;
    return std::make_unique<FakeApplication>(recorder_);
}

}  // namespace inkveil::testing
