// Documents, the document, its sections and headers, and the selection.
#include <algorithm>

#include "engine/port/engine_state.h"

namespace inkveil::engine {
namespace {

// A snapshot of one section's page metrics. They are copied in on construction, so the getters
// need no open document and do not follow later changes. The model's values are narrowed to float
// for the interface.
class EnginePageSetup : public word::PageSetup {
  public:
    explicit EnginePageSetup(const PageMetrics& page) : page_(page) {}
    float TopMargin() override { return static_cast<float>(page_.Top); }
    float BottomMargin() override { return static_cast<float>(page_.Bottom); }
    float LeftMargin() override { return static_cast<float>(page_.Left); }
    float RightMargin() override { return static_cast<float>(page_.Right); }
    float HeaderDistance() override { return static_cast<float>(page_.Header); }
    float FooterDistance() override { return static_cast<float>(page_.Footer); }
    float PageWidth() override { return static_cast<float>(page_.Width); }
    float PageHeight() override { return static_cast<float>(page_.Height); }

  private:
    PageMetrics page_;
};

// Stands in for the shapes of a header that has no part, so that HeaderRange can answer with a
// count of 0 instead of an error.
class EmptyShapeRange : public word::ShapeRange {
  public:
    int Count() override { return 0; }
    std::unique_ptr<word::Shape> Item(int index) override {
        // No index fits a count of 0, so this relies on ItemIndex to refuse the call; the null
        // return only completes the signature.
        ItemIndex(index, 0);
        return nullptr;
    }
};

// Names a section by its position in the document and not by a pointer into the model, so the
// range holds nothing that closing the document could leave dangling.
class SectionRange : public word::Range {
  public:
    SectionRange(ApplicationPtr application, DocumentPtr document, std::size_t section)
        : application_(std::move(application)), document_(std::move(document)), section_(section) {}
    void Select() override {
        // Called for its check alone: it throws for a closed document, and does so before the
        // shared selection is touched. Other members that discard this result use it in the same
        // way.
        document_->Document();
        application_->Selection = SelectionState::At(document_, section_);
    }
    // The floating shapes anchored in the body are not told apart by section.
    std::unique_ptr<word::ShapeRange> ShapeRange() override {
        ThrowAutomation("内置引擎不能按节列出正文中的图形。");
    }

  private:
    ApplicationPtr application_;
    DocumentPtr document_;
    std::size_t section_;
};

// The floating shapes of one header part, in document order.
class HeaderShapeRange : public word::ShapeRange {
  public:
    // The list of handles is fixed when the range is made, so a caller can delete while going
    // through it. With three shapes, deleting the first leaves Count at 3 and Item(2) still the
    // second one.
    HeaderShapeRange(ApplicationPtr application, DocumentPtr document,
                     std::vector<ShapeHandle> shapes)
        : application_(std::move(application)),
          document_(std::move(document)),
          shapes_(std::move(shapes)) {}
    int Count() override { return static_cast<int>(shapes_.size()); }
    std::unique_ptr<word::Shape> Item(int index) override {
        return MakeShape(application_, document_, shapes_[ItemIndex(index, shapes_.size())]);
    }

  private:
    ApplicationPtr application_;
    DocumentPtr document_;
    std::vector<ShapeHandle> shapes_;
};

// The range of a section's header of one kind: the header part in force for it.
class HeaderRange : public word::Range {
  public:
    // Besides selecting and listing, this range serves as an anchor: HeaderOfRange reads its place
    // back when a shape is added to a collection.
    HeaderRange(ApplicationPtr application, DocumentPtr document, HeaderPlace place)
        : application_(std::move(application)), document_(std::move(document)), place_(place) {}
    void Select() override {
        document_->Document();
        // The new selection is built aside and assigned in one step, so the former one is replaced
        // as a whole, including a selected shape.
        SelectionState selection = SelectionState::At(document_, place_.Section);
        selection.HeaderOnShow = true;
        selection.Header = place_.Kind;
        application_->Selection = selection;
    }
    std::unique_ptr<word::ShapeRange> ShapeRange() override {
        return AtPortEdge([&]() -> std::unique_ptr<word::ShapeRange> {
            WordDocument& document = document_->Document();
            const auto part = document.ResolveHeader(place_.Section, place_.Kind);
            // No header part is in force for this section and kind. That is an ordinary state of a
            // document, so the range is empty and no part is created for the question.
            if (!part)
                return std::make_unique<EmptyShapeRange>();
            // A fresh search: every item fetched afterwards is still in the header.
            const std::vector<ShapeHandle> shapes = document.StoryOf(*part).Floating();
            return std::make_unique<HeaderShapeRange>(application_, document_, shapes);
        });
    }
    // Read by HeaderOfRange, which gives callers a copy.
    const HeaderPlace& Place() const { return place_; }

  private:
    ApplicationPtr application_;
    DocumentPtr document_;
    HeaderPlace place_;
};

// One header of a section, named by section and kind whether or not the document has a part for
// it. Its two ways to shapes differ: Range().ShapeRange() lists the shapes of the header part in
// force, while Shapes() covers those of the document's headers and footers together.
class EngineHeaderFooter : public word::HeaderFooter {
  public:
    EngineHeaderFooter(ApplicationPtr application, DocumentPtr document, std::size_t section,
                       HeaderKind kind)
        : application_(std::move(application)),
          document_(std::move(document)),
          section_(section),
          kind_(kind) {}
    bool Exists() override {
        // Asked of the model on each call, so the answer changes once adding a shape has made the
        // header.
        return AtPortEdge([&] { return document_->Document().HeaderExists(section_, kind_); });
    }
    bool LinkToPrevious() override {
        return AtPortEdge([&] { return document_->Document().LinksToPrevious(section_, kind_); });
    }
    std::unique_ptr<word::Shapes> Shapes() override {
        return MakeHeaderShapes(application_, document_, section_, kind_);
    }
    std::unique_ptr<word::Range> Range() override {
        // HeaderRange's constructor does not look at the document, so a closed one is refused here
        // and not at the range's first use.
        document_->Document();
        return std::make_unique<HeaderRange>(application_, document_, HeaderPlace{section_, kind_});
    }

  private:
    ApplicationPtr application_;
    DocumentPtr document_;
    std::size_t section_;
    HeaderKind kind_;
};

class EngineHeaders : public word::HeadersFooters {
  public:
    EngineHeaders(ApplicationPtr application, DocumentPtr document, std::size_t section)
        : application_(std::move(application)), document_(std::move(document)), section_(section) {}
    // The number of header kinds, not of headers present: an item can be fetched for a kind the
    // section lacks, and its Exists tells the difference.
    int Count() override { return 3; }
    std::unique_ptr<word::HeaderFooter> Item(int index) override {
        // ItemIndex gives a zero-based offset, as its use on vectors shows, while the header kinds
        // start at 1. Index 2 becomes offset 1 and then the kind with value 2.
        const auto kind = static_cast<HeaderKind>(ItemIndex(index, 3) + 1);
        return MakeHeaderFooter(application_, document_, section_, kind);
    }

  private:
    ApplicationPtr application_;
    DocumentPtr document_;
    std::size_t section_;
};

// Passes its section number on to the ranges, headers and page setup it makes. The number was
// checked against the section count in EngineSections::Item.
class EngineSection : public word::Section {
  public:
    EngineSection(ApplicationPtr application, DocumentPtr document, std::size_t section)
        : application_(std::move(application)), document_(std::move(document)), section_(section) {}
    std::unique_ptr<word::Range> Range() override {
        return std::make_unique<SectionRange>(application_, document_, section_);
    }
    std::unique_ptr<word::PageSetup> PageSetup() override {
        return AtPortEdge([&] {
            // EnginePageSetup copies the metrics, so it does not matter how long the value
            // returned by the model lives.
            return std::make_unique<EnginePageSetup>(document_->Document().PageSetup(section_));
        });
    }
    std::unique_ptr<word::HeadersFooters> Headers() override {
        return std::make_unique<EngineHeaders>(application_, document_, section_);
    }

  private:
    ApplicationPtr application_;
    DocumentPtr document_;
    std::size_t section_;
};

class EngineSections : public word::Sections {
  public:
    EngineSections(ApplicationPtr application, DocumentPtr document)
        : application_(std::move(application)), document_(std::move(document)) {}
    int Count() override { return static_cast<int>(document_->Document().SectionCount()); }
    std::unique_ptr<word::Section> Item(int index) override {
        // The section count is read anew for this call, so the index is checked against the
        // document as it is now. The call also throws when the document is closed.
        const std::size_t section = ItemIndex(index, document_->Document().SectionCount());
        return std::make_unique<EngineSection>(application_, document_, section);
    }

  private:
    ApplicationPtr application_;
    DocumentPtr document_;
};

// A handle on a shared DocumentState. Several handles may refer to one document; closing through
// one of them takes the model out of the state, after which the others are refused by their
// Document() calls.
class EngineDocument : public word::Document {
  public:
    EngineDocument(ApplicationPtr application, DocumentPtr document)
        : application_(std::move(application)), document_(std::move(document)) {}
    std::unique_ptr<word::Sections> Sections() override {
        document_->Document();
        return std::make_unique<EngineSections>(application_, document_);
    }
    std::unique_ptr<word::Shapes> Shapes() override {
        return MakeBodyShapes(application_, document_);
    }
    std::unique_ptr<word::InlineShapes> InlineShapes() override {
        return MakeInlineShapes(document_);
    }
    std::unique_ptr<word::Shape> Background() override { return MakeBackground(document_); }
    // Documents are opened without a password, so clearing it changes nothing; the engine
    // cannot encrypt a document.
    void SetPassword(const std::string& password) override {
        document_->Document();
        // An empty password passes, so a caller that clears the password as a matter of routine
        // can go on.
        if (!password.empty())
            ThrowAutomation("内置引擎不能为文档设置打开密码。");
    }
    void Close(bool saveChanges) override {
        document_->Document();  // a closed document cannot be closed again
        // Closed whatever the save does: a failed save leaves the file as it was.
        std::unique_ptr<WordDocument> closing = std::move(document_->Model);
        // Compared by pointer identity, so another DocumentState opened from the same file stays
        // in the list.
        std::erase(application_->Documents, document_);
        // The selection holds the document too and would go on naming a closed one. A selection in
        // another document is left alone.
        if (application_->Selection.Document == document_)
            application_->Selection = {};
        // Saving comes last, when the list and the selection are already in order, so an exception
        // from it leaves the application consistent. Without saveChanges the model is simply
        // destroyed and its changes are lost.
        if (saveChanges)
            AtDocumentEdge([&] { closing->SaveAndClose(); });
    }

  private:
    ApplicationPtr application_;
    DocumentPtr document_;
};

// Makes the DocumentState that the handles on a document share, and enters it in the application's
// list, through which Quit later reaches it.
class EngineDocuments : public word::Documents {
  public:
    explicit EngineDocuments(ApplicationPtr application) : application_(std::move(application)) {}
    // An encrypted document is refused when it is opened; a password is never needed else.
    std::unique_ptr<word::Document> Open(const std::string& fileName, const std::string&) override {
        auto document = std::make_shared<DocumentState>();
        // Opened before it is listed: if this throws, the application's list is unchanged and the
        // new state is dropped.
        document->Model = AtDocumentEdge([&] { return WordDocument::Open(fileName); });
        // Appended at the end, on which SetSeekView relies when it takes the last element as the
        // document opened last.
        application_->Documents.push_back(document);
        return MakeDocument(application_, document);
    }

  private:
    ApplicationPtr application_;
};

// Holds the application and not a copy of the selection, so an object fetched earlier follows
// later Select, SeekView and Close calls.
class EngineSelection : public word::Selection {
  public:
    explicit EngineSelection(ApplicationPtr application) : application_(std::move(application)) {}
    std::unique_ptr<word::HeaderFooter> HeaderFooter() override {
        const SelectionState& selection = application_->Selection;
        // Both conditions are needed: a document may be selected while its body is on show, and
        // then the Header kind in the state does not say where the selection is.
        if (!selection.Document || !selection.HeaderOnShow) {
            ThrowAutomation("当前选择内容不在页眉或页脚中。");
        }
        return MakeHeaderFooter(application_, selection.Document, selection.Section,
                                selection.Header);
    }
    std::unique_ptr<word::Shape> ShapeRange() override {
        const SelectionState& selection = application_->Selection;
        // Called for its check of the handle; the record it returns is not needed here, since the
        // new shape object looks it up again on use.
        LiveShape(selection.Shape);
        return MakeShape(application_, selection.Document, selection.Shape);
    }
    void Delete() override {
        SelectionState& selection = application_->Selection;
        // Tested apart from LiveShape so that a selection without a shape gets a message of its
        // own about text not being deleted.
        if (!selection.Shape)
            ThrowAutomation("当前没有选中图形，内置引擎不删除文字。");
        ShapeRecord& shape = LiveShape(selection.Shape);
        selection.Document->Document();
        // The story that owns the shape removes it, in the body as in a header. Shapes read from
        // the document are accepted too, as Inserted is not looked at.
        AtPortEdge([&] { shape.Owner->Delete(shape); });
        // Dropped only after the deletion has gone through; if that throws, the shape stays
        // selected.
        selection.Shape.reset();
    }

  private:
    ApplicationPtr application_;
};

}  // namespace

// HeaderRange is local to this file, so the shape collections ask here whether an anchor is in a
// header. A null range and a range of another class both give nullopt, and a caller that must tell
// these apart has to test the pointer itself, as HeaderShapes does.
std::optional<HeaderPlace> HeaderOfRange(word::Range* range) {
    if (const auto* header = dynamic_cast<HeaderRange*>(range))
        return header->Place();
    return std::nullopt;
}

std::unique_ptr<word::Document> MakeDocument(ApplicationPtr application, DocumentPtr document) {
    return std::make_unique<EngineDocument>(std::move(application), std::move(document));
}

std::unique_ptr<word::Documents> MakeDocuments(ApplicationPtr application) {
    return std::make_unique<EngineDocuments>(std::move(application));
}

std::unique_ptr<word::Selection> MakeSelection(ApplicationPtr application) {
    return std::make_unique<EngineSelection>(std::move(application));
}

// Shared by the headers of a section and by the selection, so a header reached by SeekView behaves
// like one reached through its section.
std::unique_ptr<word::HeaderFooter> MakeHeaderFooter(ApplicationPtr application,
                                                     DocumentPtr document, std::size_t section,
                                                     HeaderKind kind) {
    return std::make_unique<EngineHeaderFooter>(std::move(application), std::move(document),
                                                section, kind);
}

}  // namespace inkveil::engine
