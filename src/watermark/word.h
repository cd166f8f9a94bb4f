// The automation port: the members of the word processor's object model that Inkveil calls.
//
// The interfaces mirror "Word.Application" object by object and member by member, so that the
// same operations code drives Microsoft Word through COM, the built-in .docx engine, and the
// recording fake of the tests. Conventions:
//   - every object-valued member returns a fresh object owned by the caller;
//   - collections are 1-based, as in Word: Item(1) .. Item(Count());
//   - measures are points in single precision, booleans plain bool (the COM edge turns them
//     into the tri-state -1/0);
//   - every failing call throws AutomationError, whose what() is the description the log records.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace inkveil::word {

class AutomationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Constants of the object model that the operations pass or test.
inline constexpr int msoTextEffect1 = 0;
inline constexpr int msoPicture = 13;
inline constexpr int msoTextEffect = 15;
inline constexpr int wdInlineShapePicture = 3;
inline constexpr int wdWrapLargest = 3;
inline constexpr int wdWrapNone = 3;  // in front of the text (wdWrapFront)
inline constexpr int wdWrapBehind = 5;
inline constexpr int msoAutoShape = 1;
inline constexpr int msoGroup = 6;
inline constexpr int msoLine = 9;
inline constexpr int msoLinkedPicture = 11;
inline constexpr int msoTextBox = 17;
inline constexpr int wdRelativeHorizontalPositionMargin = 0;
inline constexpr int wdRelativeVerticalPositionMargin = 0;
inline constexpr float wdShapeCenter = -999995.0f;
inline constexpr int msoScaleFromTopLeft = 0;
inline constexpr int msoSendBehindText = 5;
inline constexpr int wdSeekCurrentPageHeader = 9;
inline constexpr int wdAlertsNone = 0;
inline constexpr int msoAutomationSecurityForceDisable = 3;
inline constexpr int wdHeaderFooterPrimary = 1;
inline constexpr int wdHeaderFooterFirstPage = 2;
inline constexpr int wdHeaderFooterEvenPages = 3;

class ColorFormat {
  public:
    virtual ~ColorFormat() = default;
    virtual void SetRGB(int rgb) = 0;
};

class FillFormat {
  public:
    virtual ~FillFormat() = default;
    virtual void SetVisible(bool visible) = 0;
    virtual void Solid() = 0;
    virtual std::unique_ptr<ColorFormat> ForeColor() = 0;
    virtual void SetTransparency(float transparency) = 0;
};

class LineFormat {
  public:
    virtual ~LineFormat() = default;
    virtual void SetVisible(bool visible) = 0;
};

class TextEffectFormat {
  public:
    virtual ~TextEffectFormat() = default;
    virtual void SetNormalizedHeight(bool normalized) = 0;
};

class WrapFormat {
  public:
    virtual ~WrapFormat() = default;
    virtual void SetAllowOverlap(bool allow) = 0;
    virtual void SetSide(int side) = 0;
    virtual int Type() = 0;
    virtual void SetType(int type) = 0;
};

class PictureFormat {
  public:
    virtual ~PictureFormat() = default;
    virtual void SetBrightness(float brightness) = 0;
    virtual void SetContrast(float contrast) = 0;
};

// A floating shape. Word's ShapeRange (the selected shapes) has the same members and is
// driven through this interface too.
class Shape {
  public:
    virtual ~Shape() = default;
    virtual int Type() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual float Width() = 0;
    virtual void SetWidth(float width) = 0;
    virtual float Height() = 0;
    virtual void SetHeight(float height) = 0;
    virtual void SetRotation(float degrees) = 0;
    virtual void SetLockAspectRatio(bool lock) = 0;
    virtual void Select() = 0;
    virtual void Delete() = 0;
    virtual std::unique_ptr<FillFormat> Fill() = 0;
    virtual std::unique_ptr<LineFormat> Line() = 0;
    virtual std::unique_ptr<TextEffectFormat> TextEffect() = 0;
    virtual std::unique_ptr<word::WrapFormat> WrapFormat() = 0;
    virtual void SetRelativeHorizontalPosition(int relativeTo) = 0;
    virtual void SetRelativeVerticalPosition(int relativeTo) = 0;
    virtual void SetLeft(float left) = 0;
    virtual void SetTop(float top) = 0;
    virtual void ScaleWidth(float factor, bool relativeToOriginalSize, int scale) = 0;
    virtual void ScaleHeight(float factor, bool relativeToOriginalSize, int scale) = 0;
    virtual std::unique_ptr<word::PictureFormat> PictureFormat() = 0;
    virtual void ZOrder(int zOrderCommand) = 0;
};

class Range;

// The shapes anchored in a range (Range.ShapeRange).
class ShapeRange {
  public:
    virtual ~ShapeRange() = default;
    virtual int Count() = 0;
    virtual std::unique_ptr<Shape> Item(int index) = 0;
};

class Shapes {
  public:
    virtual ~Shapes() = default;
    virtual int Count() = 0;
    virtual std::unique_ptr<Shape> Item(int index) = 0;
    // The new shape is anchored in anchor (a header's range) when one is given, else where
    // the word processor chooses.
    virtual std::unique_ptr<Shape> AddTextEffect(int presetTextEffect, const std::string& text,
                                                 const std::string& fontName, float fontSize,
                                                 bool fontBold, bool fontItalic, float left,
                                                 float top, Range* anchor = nullptr) = 0;
    // No left, top, width or height is ever passed.
    virtual std::unique_ptr<Shape> AddPicture(const std::string& fileName, bool linkToFile,
                                              bool saveWithDocument, Range* anchor = nullptr) = 0;
};

class InlineShape {
  public:
    virtual ~InlineShape() = default;
    virtual int Type() = 0;
    virtual float Width() = 0;
    virtual float Height() = 0;
    virtual void Delete() = 0;
};

class InlineShapes {
  public:
    virtual ~InlineShapes() = default;
    virtual int Count() = 0;
    virtual std::unique_ptr<InlineShape> Item(int index) = 0;
};

class HeaderFooter {
  public:
    virtual ~HeaderFooter() = default;
    virtual bool Exists() = 0;
    // True when the section shows the previous section's header of this kind (always false
    // for the first section).
    virtual bool LinkToPrevious() = 0;
    // The shapes of every header and footer of the document, as in Word.
    virtual std::unique_ptr<word::Shapes> Shapes() = 0;
    // The header's own text, and through it the shapes anchored in it.
    virtual std::unique_ptr<word::Range> Range() = 0;
};

// A section's headers, enumerated as primary, first page, even pages.
class HeadersFooters {
  public:
    virtual ~HeadersFooters() = default;
    virtual int Count() = 0;
    virtual std::unique_ptr<HeaderFooter> Item(int index) = 0;
};

class PageSetup {
  public:
    virtual ~PageSetup() = default;
    virtual float TopMargin() = 0;
    virtual float BottomMargin() = 0;
    virtual float LeftMargin() = 0;
    virtual float RightMargin() = 0;
    virtual float HeaderDistance() = 0;
    virtual float FooterDistance() = 0;
    virtual float PageWidth() = 0;
    virtual float PageHeight() = 0;
};

class Range {
  public:
    virtual ~Range() = default;
    virtual void Select() = 0;
    virtual std::unique_ptr<word::ShapeRange> ShapeRange() = 0;
};

class Section {
  public:
    virtual ~Section() = default;
    virtual std::unique_ptr<word::Range> Range() = 0;
    virtual std::unique_ptr<word::PageSetup> PageSetup() = 0;
    virtual std::unique_ptr<HeadersFooters> Headers() = 0;
};

class Sections {
  public:
    virtual ~Sections() = default;
    virtual int Count() = 0;
    virtual std::unique_ptr<Section> Item(int index) = 0;
};

class Document {
  public:
    virtual ~Document() = default;
    virtual std::unique_ptr<word::Sections> Sections() = 0;
    virtual std::unique_ptr<word::Shapes> Shapes() = 0;
    virtual std::unique_ptr<word::InlineShapes> InlineShapes() = 0;
    virtual std::unique_ptr<Shape> Background() = 0;
    virtual void SetPassword(const std::string& password) = 0;
    // Saves in place when saveChanges is true; file name and format are never passed.
    virtual void Close(bool saveChanges) = 0;
};

class Documents {
  public:
    virtual ~Documents() = default;
    // Every other argument of Word's Open is left out.
    virtual std::unique_ptr<Document> Open(const std::string& fileName,
                                           const std::string& passwordDocument) = 0;
};

class Selection {
  public:
    virtual ~Selection() = default;
    virtual std::unique_ptr<word::HeaderFooter> HeaderFooter() = 0;
    virtual std::unique_ptr<Shape> ShapeRange() = 0;
    virtual void Delete() = 0;
};

class View {
  public:
    virtual ~View() = default;
    virtual void SetSeekView(int seekView) = 0;
};

class Window {
  public:
    virtual ~Window() = default;
    virtual std::unique_ptr<word::View> View() = 0;
};

class Options {
  public:
    virtual ~Options() = default;
    virtual void SetCheckGrammarAsYouType(bool on) = 0;
    virtual void SetCheckGrammarWithSpelling(bool on) = 0;
    virtual void SetSaveNormalPrompt(bool on) = 0;
    virtual void SetSuggestSpellingCorrections(bool on) = 0;
    virtual void SetCheckSpellingAsYouType(bool on) = 0;
};

class Application {
  public:
    virtual ~Application() = default;
    virtual std::unique_ptr<word::Options> Options() = 0;
    virtual std::string Version() = 0;
    virtual std::string Path() = 0;
    virtual std::string StartupPath() = 0;
    virtual void SetScreenUpdating(bool on) = 0;
    virtual void SetDisplayAlerts(int alerts) = 0;
    virtual void SetAutomationSecurity(int security) = 0;
    virtual std::unique_ptr<word::Documents> Documents() = 0;
    virtual std::unique_ptr<Window> ActiveWindow() = 0;
    virtual std::unique_ptr<word::Selection> Selection() = 0;
    // All three optional arguments are left out.
    virtual void Quit() = 0;
};

// Creates the application object for a programmatic identifier ("Word.Application").
// Throws AutomationError when no such application can be made.
class ApplicationFactory {
  public:
    virtual ~ApplicationFactory() = default;
    virtual std::unique_ptr<Application> Create(const std::string& progId) = 0;
};

inline constexpr const char* kWordProgId = "Word.Application";

}  // namespace inkveil::word
