// The shape collections: the body's floating shapes, those of all headers and footers, and
// the body's inline shapes; and the two ways of adding one.
#include "engine/model/insert_shape.h"
#include "engine/model/ooxml.h"
#include "engine/model/shape_kind.h"
#include "engine/package/part_name.h"
#include "engine/port/engine_state.h"

namespace inkveil::engine {
namespace {

// A picture file embedded once per document however often it is inserted: its media part, and
// the file as it was read for it (read once per document, and again only when its media part
// has gone).
const EmbeddedPicture& EmbeddedPictureFor(DocumentState& state, PictureFiles& files,
                                          const std::string& fileName) {
    // Makes an empty entry the first time a file name is met; an empty Media then means not
    // embedded yet. If reading fails, the entry stays empty and the next insertion tries again.
    // The key is the name as given, so two spellings of one path are embedded separately.
    EmbeddedPicture& embedded = state.MediaByFile[fileName];
    WordDocument& document = state.Document();
    if (embedded.Media.empty() || !document.Parts().Has(embedded.Media)) {
        // Read before a part is added, so a file that cannot be read leaves the document's parts
        // as they were.
        embedded.Picture = files.Read(fileName);
        const ImageInfo& image = embedded.Picture.Image;
        // The media folder lies beside the main part: for word/document.xml that is word/media/.
        // PartFolder's result ends in the separator, so the pieces can be joined directly.
        embedded.Media = document.Parts().FreeName(PartFolder(document.MainPartName()) + "media/",
                                                   "image", image.Extension);
        document.Parts().AddBinary(embedded.Media, embedded.Picture.Bytes);
        // A package has to declare the content type of its parts; a default for the extension
        // covers this picture and later ones of the same format.
        document.Parts().Types().EnsureDefault(image.Extension, image.ContentType);
    }
    return embedded;
}

// Counting, fetching and adding are the same for body and headers. A derived class supplies the
// two points that differ: the list of shapes through All, and the story a new shape goes into
// through TargetStory.
class StoryShapes : public word::Shapes {
  public:
    StoryShapes(ApplicationPtr application, DocumentPtr document)
        : application_(std::move(application)), document_(std::move(document)) {}

    int Count() override {
        return AtPortEdge([&] { return static_cast<int>(All().size()); });
    }
    std::unique_ptr<word::Shape> Item(int index) override {
        // The lambda's return type is spelled out so that a reference comes back and not a copy of
        // the list. It is used within this call only, and the same list gives both the size and
        // the item.
        const std::vector<ShapeHandle>& shapes =
            AtPortEdge([&]() -> const std::vector<ShapeHandle>& { return All(); });
        return MakeShape(application_, document_, shapes[ItemIndex(index, shapes.size())]);
    }

    std::unique_ptr<word::Shape> AddTextEffect(int presetTextEffect, const std::string& text,
                                               const std::string& fontName, float fontSize,
                                               bool fontBold, bool fontItalic, float left,
                                               float top, word::Range* anchor) override {
        // The arguments are checked before TargetStory is called, because for a header that call
        // may create the header part; a refused request should not leave one behind.
        if (presetTextEffect != word::msoTextEffect1) {
            ThrowAutomation("内置引擎只支持第一种艺术字样式（msoTextEffect1）。");
        }
        if (!(fontSize > 0))
            ThrowAutomation("艺术字的字号必须大于 0。");
        TextEffectRequest request{text, fontName, fontSize, fontBold, fontItalic, left, top};
        return AtPortEdge([&] {
            return MakeShape(application_, document_,
                             InsertTextEffect(TargetStory(anchor), request));
        });
    }

    std::unique_ptr<word::Shape> AddPicture(const std::string& fileName, bool linkToFile,
                                            bool saveWithDocument, word::Range* anchor) override {
        // Both flags must ask for embedding: not linked and saved with the document. Other
        // combinations are refused before the file is read.
        if (linkToFile || !saveWithDocument) {
            ThrowAutomation("内置引擎只能把图片嵌入文档，不能链接到图片文件。");
        }
        return AtPortEdge([&] { return EmbedPicture(fileName, anchor); });
    }

  private:
    // The picture file embedded (once per document) and inserted into the anchor's story.
    std::unique_ptr<word::Shape> EmbedPicture(const std::string& fileName, word::Range* anchor) {
        // Asked first, because EmbeddedPictureFor makes its map entry before it asks for the
        // document itself.
        document_->Document();
        const EmbeddedPicture& embedded =
            EmbeddedPictureFor(*document_, application_->Pictures, fileName);
        const PictureFile& picture = embedded.Picture;
        const std::string media = embedded.Media;
        // Found after the picture has been embedded, so an unreadable file does not cause a header
        // to be created for it.
        Story& story = TargetStory(anchor);
        // Relationship ids belong to one part. The same picture in the body and in a header shares
        // its media part but needs an id in the relationships of each.
        Relationships& relationships =
            document_->Document().Parts().RelationshipsOf(story.Part().Name());
        std::string id;
        for (const Relationship& relationship : relationships.All()) {
            // An internal image relationship that already leads to this media part is used again.
            // The type is compared in its transitional form, so one written in the strict form
            // matches too. Several matches would lead to the same part, so it does not matter that
            // the last one is taken.
            if (!relationship.External && TransitionalType(relationship.Type) == ooxml::kRelImage &&
                SamePart(relationships.TargetPart(relationship), media)) {
                id = relationship.Id;
            }
        }
        // None found, so one is added, with the relationship type in the form this document uses.
        if (id.empty())
            id = relationships.Add(document_->Document().RelationshipType(ooxml::kRelImage), media);
        // The media part's name without its folder, such as image1.png.
        const std::string name = media.substr(PartFolder(media).size());
        // The title is the file's own name, without its folder and extension.
        std::string title = fileName.substr(fileName.find_last_of("/\\") + 1);
        // Only the last extension goes: logo.v2.png gives logo.v2. A leading dot is not taken for
        // an extension, so a file called .png keeps its whole name. In the line above, a name
        // without a separator gives npos, and adding 1 wraps it to 0, which keeps everything.
        if (const auto dot = title.rfind('.'); dot != std::string::npos && dot > 0)
            title.erase(dot);
        return MakeShape(
            application_, document_,
            InsertPicture(story, id, name, title, picture.Image.Width, picture.Image.Height));
    }

  protected:
    // Called again for each count or item, so these collections follow insertions and deletions;
    // an index is only good until the next change.
    virtual const std::vector<ShapeHandle>& All() = 0;
    // The story a new shape goes into: the anchor's header, else the collection's own story.
    virtual Story& TargetStory(word::Range* anchor) = 0;
    // For the derived classes, which cannot reach the private pointer; it throws when the document
    // is closed.
    WordDocument& Document() { return document_->Document(); }

  private:
    ApplicationPtr application_;
    DocumentPtr document_;
};

// The floating shapes of the main story. An anchor in a header is refused; a null anchor or a
// section's range is accepted, and the section it names is not passed on.
class BodyShapes : public StoryShapes {
  public:
    using StoryShapes::StoryShapes;

  protected:
    const std::vector<ShapeHandle>& All() override { return Document().MainStory().Floating(); }
    Story& TargetStory(word::Range* anchor) override {
        if (HeaderOfRange(anchor))
            ThrowAutomation("正文的图形不能定位在页眉中。");
        return Document().MainStory();
    }
};

// Word's shapes of a header: those of every header and footer of the document. A shape added
// goes into this header, which is made when the document has none.
class HeaderShapes : public StoryShapes {
  public:
    // This section and kind are where a shape goes when it is added without an anchor; they do not
    // narrow the list that All returns.
    HeaderShapes(ApplicationPtr application, DocumentPtr document, std::size_t section,
                 HeaderKind kind)
        : StoryShapes(std::move(application), std::move(document)),
          section_(section),
          kind_(kind) {}

  protected:
    const std::vector<ShapeHandle>& All() override { return Document().HeaderFooterShapes(); }
    Story& TargetStory(word::Range* anchor) override {
        // Gives three cases: no anchor means this collection's own header, a header range means
        // the header it names, and another range is refused by the test on the pointer.
        const auto place = HeaderOfRange(anchor);
        if (anchor != nullptr && !place)
            ThrowAutomation("页眉页脚的图形只能定位在页眉中。");
        // EnsureHeader may add a header to the document, so this belongs to adding alone; Count
        // and Item go through All and do not come here.
        return place ? Document().StoryOf(Document().EnsureHeader(place->Section, place->Kind))
                     : Document().StoryOf(Document().EnsureHeader(section_, kind_));
    }

  private:
    std::size_t section_;
    HeaderKind kind_;
};

// A shape that sits in the text like a character. It can be measured and deleted but not selected,
// so it needs no application, unlike a floating shape.
class EngineInlineShape : public word::InlineShape {
  public:
    EngineInlineShape(DocumentPtr document, ShapeHandle shape)
        : document_(std::move(document)), shape_(std::move(shape)) {}
    int Type() override {
        return AtPortEdge([&] { return InlineShapeType(Live()); });
    }
    float Width() override {
        return AtPortEdge([&] { return static_cast<float>(ShapeWidth(Live())); });
    }
    float Height() override {
        return AtPortEdge([&] { return static_cast<float>(ShapeHeight(Live())); });
    }
    void Delete() override {
        ShapeRecord& shape = Live();
        AtPortEdge([&] { shape.Owner->Delete(shape); });
    }

  private:
    // Checks the document before the handle, so that a closed document is reported as such. Each
    // member comes through here and keeps no record between calls.
    ShapeRecord& Live() {
        document_->Document();
        return LiveShape(shape_);
    }
    DocumentPtr document_;
    ShapeHandle shape_;
};

class EngineInlineShapes : public word::InlineShapes {
  public:
    explicit EngineInlineShapes(DocumentPtr document) : document_(std::move(document)) {}
    int Count() override { return static_cast<int>(Shapes().size()); }
    std::unique_ptr<word::InlineShape> Item(int index) override {
        // Fetched once, so that the size the index is checked against and the element taken belong
        // to the same list.
        const std::vector<ShapeHandle>& shapes = Shapes();
        return std::make_unique<EngineInlineShape>(document_,
                                                   shapes[ItemIndex(index, shapes.size())]);
    }

  private:
    // Returns the model's own list by reference; callers use it at once and do not store it.
    const std::vector<ShapeHandle>& Shapes() {
        return AtPortEdge([&]() -> const std::vector<ShapeHandle>& {
            return document_->Document().MainStory().Inline();
        });
    }
    DocumentPtr document_;
};

}  // namespace

std::unique_ptr<word::Shapes> MakeBodyShapes(ApplicationPtr application, DocumentPtr document) {
    // Refuses a closed document before a collection is made, and has to come before the pointer is
    // moved from in the next line.
    document->Document();
    return std::make_unique<BodyShapes>(std::move(application), std::move(document));
}

std::unique_ptr<word::Shapes> MakeHeaderShapes(ApplicationPtr application, DocumentPtr document,
                                               std::size_t section, HeaderKind kind) {
    // Only the document is checked. Whether the header exists is left open, since TargetStory
    // makes it when a shape is added.
    document->Document();
    return std::make_unique<HeaderShapes>(std::move(application), std::move(document), section,
                                          kind);
}

std::unique_ptr<word::InlineShapes> MakeInlineShapes(DocumentPtr document) {
    document->Document();
    // The collection does not keep the application, as inline shapes do not touch the selection.
    return std::make_unique<EngineInlineShapes>(std::move(document));
}

}  // namespace inkveil::engine
