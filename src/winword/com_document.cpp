// Documents, the document and its sections: page setup, range and headers.
#include <memory>
#include <string>
#include <utility>

#include "winword/com_objects.h"

namespace inkveil::winword {

namespace {

// Word's WdSaveOptions for Close.
constexpr int wdSaveChanges = -1;
constexpr int wdDoNotSaveChanges = 0;

// Besides wrapping a range, this is the one type RangeObject recognises, which lets a range serve
// as an anchor argument in calls on shapes.
class ComRange final : public word::Range {
  public:
    explicit ComRange(Dispatch range) : range_(std::move(range)) {}
    void Select() override { range_.Call(L"Select"); }
    std::unique_ptr<word::ShapeRange> ShapeRange() override {
        return MakeShapeRange(range_.GetObjectOf(L"ShapeRange"));
    }
    // Lends the pointer without adding a reference: it is valid only as long as this ComRange
    // lives.
    IDispatch* Object() const { return range_.Raw(); }

  private:
    Dispatch range_;
};

class ComHeaderFooter final : public word::HeaderFooter {
  public:
    explicit ComHeaderFooter(Dispatch headerFooter) : headerFooter_(std::move(headerFooter)) {}
    // A section's header objects can be fetched even when unused. Exists tells whether this one is
    // in use, such as a first-page header when the section has a different first page.
    bool Exists() override { return headerFooter_.GetBool(L"Exists"); }
    // While this is true the section shows the previous section's content, so a change made here
    // reaches that section too.
    bool LinkToPrevious() override { return headerFooter_.GetBool(L"LinkToPrevious"); }
    // Word returns the shapes of all headers and footers in the document here, not just those of
    // this one. Code that counts or deletes by index must allow for shapes from other sections.
    std::unique_ptr<word::Shapes> Shapes() override {
        return MakeShapes(headerFooter_.GetObjectOf(L"Shapes"));
    }
    std::unique_ptr<word::Range> Range() override {
        return std::make_unique<ComRange>(headerFooter_.GetObjectOf(L"Range"));
    }

  private:
    Dispatch headerFooter_;
};

class ComHeadersFooters final : public word::HeadersFooters {
  public:
    explicit ComHeadersFooters(Dispatch headers) : headers_(std::move(headers)) {}
    int Count() override { return headers_.GetInt(L"Count"); }
    // The index is Word's WdHeaderFooterIndex: 1 for the primary header, 2 for the first page, 3
    // for even pages. There is no item 0.
    std::unique_ptr<word::HeaderFooter> Item(int index) override {
        return MakeHeaderFooter(headers_.GetObjectOf(L"Item", {Variant::Int(index)}));
    }

  private:
    Dispatch headers_;
};

// Word gives these measures in points, 72 to the inch, so a one-inch margin reads as 72.0. Each
// call reads the current value from Word.
class ComPageSetup final : public word::PageSetup {
  public:
    explicit ComPageSetup(Dispatch pageSetup) : pageSetup_(std::move(pageSetup)) {}
    float TopMargin() override { return pageSetup_.GetSingle(L"TopMargin"); }
    float BottomMargin() override { return pageSetup_.GetSingle(L"BottomMargin"); }
    float LeftMargin() override { return pageSetup_.GetSingle(L"LeftMargin"); }
    float RightMargin() override { return pageSetup_.GetSingle(L"RightMargin"); }
    float HeaderDistance() override { return pageSetup_.GetSingle(L"HeaderDistance"); }
    float FooterDistance() override { return pageSetup_.GetSingle(L"FooterDistance"); }
    float PageWidth() override { return pageSetup_.GetSingle(L"PageWidth"); }
    float PageHeight() override { return pageSetup_.GetSingle(L"PageHeight"); }

  private:
    Dispatch pageSetup_;
};

class ComSection final : public word::Section {
  public:
    explicit ComSection(Dispatch section) : section_(std::move(section)) {}
    std::unique_ptr<word::Range> Range() override {
        return std::make_unique<ComRange>(section_.GetObjectOf(L"Range"));
    }
    std::unique_ptr<word::PageSetup> PageSetup() override {
        return std::make_unique<ComPageSetup>(section_.GetObjectOf(L"PageSetup"));
    }
    std::unique_ptr<word::HeadersFooters> Headers() override {
        return std::make_unique<ComHeadersFooters>(section_.GetObjectOf(L"Headers"));
    }

  private:
    Dispatch section_;
};

class ComSections final : public word::Sections {
  public:
    explicit ComSections(Dispatch sections) : sections_(std::move(sections)) {}
    int Count() override { return sections_.GetInt(L"Count"); }
    // Sections count from 1 to Count(). An index outside that range makes Word fail the call,
    // which arrives as an exception and not as a null pointer.
    std::unique_ptr<word::Section> Item(int index) override {
        return std::make_unique<ComSection>(sections_.GetObjectOf(L"Item", {Variant::Int(index)}));
    }

  private:
    Dispatch sections_;
};

class ComDocument final : public word::Document {
  public:
    explicit ComDocument(Dispatch document) : document_(std::move(document)) {}
    std::unique_ptr<word::Sections> Sections() override {
        return std::make_unique<ComSections>(document_.GetObjectOf(L"Sections"));
    }
    // Covers the floating shapes of the main text only; those in headers and footers come from a
    // HeaderFooter's Shapes.
    std::unique_ptr<word::Shapes> Shapes() override {
        return MakeShapes(document_.GetObjectOf(L"Shapes"));
    }
    std::unique_ptr<word::InlineShapes> InlineShapes() override {
        return MakeInlineShapes(document_.GetObjectOf(L"InlineShapes"));
    }
    // The background is a shape to Word, so the common wrapper fits and its colour is reached
    // through Fill().
    std::unique_ptr<word::Shape> Background() override {
        return MakeShape(document_.GetObjectOf(L"Background"));
    }
    // Sets the property in the open document only. The file on disk is protected once the document
    // is saved, for example by Close(true) afterwards.
    void SetPassword(const std::string& password) override {
        document_.Put(L"Password", Variant::Text(password));
    }
    // True sends -1 and false sends 0, so Word is told either way and has no reason to ask the
    // user. The wrapper outlives the document, but further calls on it fail. Destroying the
    // wrapper without Close leaves the document open in Word.
    void Close(bool saveChanges) override {
        // SaveChanges only: no original format, no routing.
        document_.Call(L"Close", {Variant::Int(saveChanges ? wdSaveChanges : wdDoNotSaveChanges)});
    }

  private:
    Dispatch document_;
};

class ComDocuments final : public word::Documents {
  public:
    explicit ComDocuments(Dispatch documents) : documents_(std::move(documents)) {}
    // Arguments go by position: the three missing ones hold places two to four so that the
    // password lands in the fifth. The result is never null, because a failed open throws.
    std::unique_ptr<word::Document> Open(const std::string& fileName,
                                         const std::string& passwordDocument) override {
        // Open(FileName, ConfirmConversions, ReadOnly, AddToRecentFiles, PasswordDocument, ...):
        // a document that needs a password fails with the empty one instead of asking for it.
        return std::make_unique<ComDocument>(documents_.CallForObject(
            L"Open", {Variant::Text(fileName), Variant::Missing(), Variant::Missing(),
                      Variant::Missing(), Variant::Text(passwordDocument)}));
    }

  private:
    Dispatch documents_;
};

}  // namespace

std::unique_ptr<word::Documents> MakeDocuments(Dispatch documents) {
    return std::make_unique<ComDocuments>(std::move(documents));
}

IDispatch* RangeObject(word::Range* range) {
    // The cast yields null both for a null range and for a range of another implementation, so
    // callers need just one check.
    const auto* com = dynamic_cast<ComRange*>(range);
    return com != nullptr ? com->Object() : nullptr;
}

std::unique_ptr<word::HeaderFooter> MakeHeaderFooter(Dispatch headerFooter) {
    return std::make_unique<ComHeaderFooter>(std::move(headerFooter));
}

}  // namespace inkveil::winword
