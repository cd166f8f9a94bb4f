// What the engine's automation objects share: the application's open documents and its
// selection. Every object holds the state it needs, so it stays valid on its own.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/story.h"
#include "engine/model/word_document.h"
#include "engine/port/picture_files.h"
#include "engine/port/port_edge.h"
#include "watermark/word.h"

namespace inkveil::engine {

// A picture file as the document took it: its media part, and the file as it was read then.
struct EmbeddedPicture {
    std::string Media;
    PictureFile Picture;
};

struct DocumentState {
    std::unique_ptr<WordDocument> Model;
    std::map<std::string, EmbeddedPicture> MediaByFile;  // by the inserted picture file's name

    // The model; throws word::AutomationError once the document is closed.
    WordDocument& Document();
};

using DocumentPtr = std::shared_ptr<DocumentState>;

// Where the selection is: a section's range, the header on show for it, or a shape.
struct SelectionState {
    DocumentPtr Document;
    std::size_t Section = 0;
    bool HeaderOnShow = false;
    HeaderKind Header = HeaderKind::Primary;
    ShapeHandle Shape;

    // A collapsed selection at the start of a section.
    static SelectionState At(DocumentPtr document, std::size_t section = 0) {
        SelectionState selection;
        selection.Document = std::move(document);
        selection.Section = section;
        return selection;
    }
};

struct ApplicationState {
    std::vector<DocumentPtr> Documents;  // open ones, the active one last
    SelectionState Selection;
    PictureFiles Pictures;
};

using ApplicationPtr = std::shared_ptr<ApplicationState>;

// A shape that is still in its document; throws when it was deleted.
ShapeRecord& LiveShape(const ShapeHandle& shape);

// Items are numbered from 1; throws for an index outside 1..count.
std::size_t ItemIndex(int index, std::size_t count);

// The automation objects, made by the collections and properties that hand them out.
std::unique_ptr<word::Document> MakeDocument(ApplicationPtr application, DocumentPtr document);
std::unique_ptr<word::Documents> MakeDocuments(ApplicationPtr application);
std::unique_ptr<word::Selection> MakeSelection(ApplicationPtr application);
std::unique_ptr<word::HeaderFooter> MakeHeaderFooter(ApplicationPtr application,
                                                     DocumentPtr document, std::size_t section,
                                                     HeaderKind kind);
std::unique_ptr<word::Shapes> MakeBodyShapes(ApplicationPtr application, DocumentPtr document);
std::unique_ptr<word::Shapes> MakeHeaderShapes(ApplicationPtr application, DocumentPtr document,
                                               std::size_t section, HeaderKind kind);
std::unique_ptr<word::InlineShapes> MakeInlineShapes(DocumentPtr document);
std::unique_ptr<word::Shape> MakeShape(ApplicationPtr application, DocumentPtr document,
                                       ShapeHandle shape);
std::unique_ptr<word::Shape> MakeBackground(DocumentPtr document);

// The header whose range an anchor is: its section and kind; nothing for any other range.
struct HeaderPlace {
    std::size_t Section = 0;
    HeaderKind Kind = HeaderKind::Primary;
};
std::optional<HeaderPlace> HeaderOfRange(word::Range* range);

}  // namespace inkveil::engine
