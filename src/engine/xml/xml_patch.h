// Patching a part's original bytes in a few places instead of writing it anew: the markup of an
// element replaced by its new markup, or attributes added to an element's start tag. Everything
// else stays byte for byte as it was (prefixes, whitespace, entity spellings, document type).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inkveil::engine {

struct XmlPatch {
    enum class Kind {
        ReplaceElement,  // Bytes take the place of the element's markup, end tag included
        AddAttributes,   // Bytes (" name=\"value\"...") go at the end of the element's start tag
    };
    Kind What = Kind::ReplaceElement;
    std::size_t Offset = 0;  // the "<" of the element in the original bytes
    std::string Name;        // the element's qualified name there
    std::string Bytes;
};

// Whether the patch's bytes are well-formed on their own: an element, or attributes.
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
