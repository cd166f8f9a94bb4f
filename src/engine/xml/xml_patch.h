// Patching a part's original bytes in a few places instead of writing it anew: the markup of an
// element replaced by its new markup, attributes added to an element's start tag, or the content
// between two of an element's children replaced. Everything else stays byte for byte as it was
// (prefixes, whitespace, entity spellings, document type).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace inkveil::engine {

struct XmlPatch {
    enum class Kind {
        ReplaceElement,  // Bytes take the place of the element's markup, end tag included
        AddAttributes,   // Bytes (" name=\"value\"...") go at the end of the element's start tag
        // Bytes (content: elements, text) take the place of what lies from the end of the
        // element (with AfterStartTag: of its start tag) to the "<" at EndOffset: of an
        // element named EndName, or with BeforeEndTag of the end tag "</EndName"
        ReplaceContent,
    };
    XmlPatch() = default;
    XmlPatch(Kind what, std::size_t offset, std::string name, std::string bytes)
        : What(what), Offset(offset), Name(std::move(name)), Bytes(std::move(bytes)) {}

    Kind What = Kind::ReplaceElement;
    std::size_t Offset = 0;  // the "<" of the element in the original bytes
    std::string Name;        // the element's qualified name there
    std::string Bytes;
    // ReplaceContent only.
    bool AfterStartTag = false;
    std::size_t EndOffset = 0;
    std::string EndName;
    bool BeforeEndTag = false;
    // Ranges of Bytes that are markup checked when it was made (see XmlPart::WriteAsMarkup):
    // well-formed content declaring no namespace, its elements nested Depth deep at most.
    struct Checked {
        std::size_t Offset = 0, Size = 0, Depth = 0;
    };
    std::vector<Checked> CheckedMarkup;
};

// Whether the patch's bytes are well-formed on their own: an element, or attributes (content is
// checked by CheckWrittenContent).
bool PatchParses(const XmlPatch& patch);

// Where the markup of the element whose "<" is at start ends (just past its "/>" or end tag),
// when the bytes there are a start tag of that name and the element closes; the bytes are
// those of a part that parsed as well-formed XML.
std::optional<std::size_t> ElementEnd(std::string_view text, std::size_t start,
                                      std::string_view name);
// Where attributes are added to that element's start tag: its ">" or the "/" of "/>".
std::optional<std::size_t> StartTagClose(std::string_view text, std::size_t start,
                                         std::string_view name);

// One patch located in the original bytes: [Begin, End) is replaced by the patch's bytes.
struct LocatedPatch {
    std::size_t Begin = 0, End = 0;
    const XmlPatch* Patch = nullptr;
};

// Locates the patches (sorted by offset, none inside another) in text, whose first byte is the
// part's byte at offset base; nothing when one is not where it should be.
std::optional<std::vector<LocatedPatch>> LocatePatches(std::string_view text, std::size_t base,
                                                       const std::vector<XmlPatch>& patches);

// Applies patches located in text to it, in place where they all move its bytes the same way
// (its capacity is used when it suffices).
void ApplyPatches(std::string& text, const std::vector<LocatedPatch>& located);

}  // namespace inkveil::engine
