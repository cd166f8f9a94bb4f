/*
 * Lets a large XML part stay as bytes while a few chosen pieces of it are parsed into a small
 * tree. Keep takes the byte ranges found by a scan, wraps copies of them in one made-up root and
 * parses that, so each range has a node at the same index. Callers edit those nodes and report it
 * through MarkFragmentChanged or DeclareNamespace. Patches then turns the edits into replacements
 * at offsets in the original bytes.
 */
#include "engine/xml/scanned_part.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "engine/xml/prefixes.h"
#include "engine/xml/xml_part.h"

namespace inkveil::engine {
namespace {

// What the parser allocates for a tree, as measured: a node takes 64 bytes, an attribute 40, in
// pages of 32 KiB of which a few bytes are the page's own.
constexpr std::uint64_t kNodeBytes = 64, kAttributeBytes = 40;
constexpr std::uint64_t kPageBytes = 32768, kPageRoom = 32640;

std::atomic<bool> scanning{true};
std::atomic<std::uint64_t> scanned{0};

}  // namespace

// An estimate in whole pages, with two pages on top of the rounded-down quotient. For 1000 nodes
// and 500 attributes: 84000 bytes, 84000 / 32640 = 2, plus 2 makes 4 pages, 131072 bytes.
std::uint64_t TreeBytes(std::uint64_t nodes, std::uint64_t attributes) {
    const std::uint64_t bytes = nodes * kNodeBytes + attributes * kAttributeBytes;
    return (bytes / kPageRoom + 2) * kPageBytes;
}

// Keep does not look at this switch; it is for callers to ask before they scan.
void EnablePartScanning(bool enabled) {
    scanning = enabled;
}

bool PartScanningEnabled() {
    return scanning;
}

std::uint64_t PartsScanned() {
    return scanned;
}

namespace {

// Told nothing: only whether the bytes are read at all.
struct NothingWanted {
    void StartElement(std::string_view, std::size_t, std::size_t) {}
    void Attribute(std::string_view, std::string_view) {}
    void StartTagEnd(std::size_t) {}
    void EndElement(std::size_t) {}
    bool Usable() const { return true; }
};

}  // namespace

// The tokenizer has to run to the end first, since the declarations it collected decide the second
// half of the answer.
bool ReadsAsTheParserWould(std::string_view bytes) {
    if (!IsUtf8Xml(bytes, bytes.substr(0, XmlPrologLength(bytes))))
        return false;
    NothingWanted nothing;
    xml_scan::Tokenizer<NothingWanted> tokenizer(bytes, nothing);
    return tokenizer.Run() && PrefixesAreOwn(tokenizer.Declared());
}

ScannedXmlPart::~ScannedXmlPart() = default;

std::unique_ptr<ScannedXmlPart> ScannedXmlPart::Keep(
    const std::string& partName, std::string& bytes, std::vector<ScanFragment> wanted,
    const Declarations& declared, std::uint64_t nodes, std::uint64_t attributes) {
    // Fragments are parsed under the names the part uses, with no renaming step.
    if (!PrefixesAreOwn(declared))
        return nullptr;
    // The tree the part would have made counts against the budget as it would have: a part
    // near the limit is left to the tree, which decides exactly.
    const std::uint64_t tree = TreeBytes(nodes, attributes);
    // The extra quarter is held just long enough to prove there is room: a tree of 131072 bytes
    // asks for 163840 and keeps 131072.
    if (!ReserveParseMemory(tree + tree / 4))
        return nullptr;
    ReleaseParseMemory(tree / 4);

    std::unique_ptr<ScannedXmlPart> part(new ScannedXmlPart());
    part->reserved_ = tree;
    part->where_ = std::move(wanted);
    std::string& buffer = part->fragmentBuffer_;
    buffer = "<f>";
    for (const ScanFragment& piece : part->where_) {
        const std::string_view text(bytes.data() + piece.Begin, piece.End - piece.Begin);
        // A start tag alone would not parse, so its closing ">" becomes "/>"; one that already
        // ends in "/>" goes in whole.
        if (piece.StartTagOnly && text.substr(text.size() >= 2 ? text.size() - 2 : 0) != "/>") {
            buffer.append(text.substr(0, text.size() - 1));
            buffer += "/>";
        } else {
            buffer.append(text);
        }
    }
    buffer += "</f>";
    // Parsing in place leaves the nodes pointing into the buffer, so it must stay unchanged as
    // long as the fragment tree is used.
    const auto result = part->fragmentDocument_.load_buffer_inplace(
        buffer.data(), buffer.size(), kXmlParseOptions, pugi::encoding_utf8);
    std::size_t count = 0;
    if (result) {
        for (pugi::xml_node node : part->fragmentDocument_.document_element().children()) {
            if (node.type() != pugi::node_element) {
                // No list of ranges is this long, so stray text between the pieces fails the count
                // check below.
                count = SIZE_MAX;
                break;
            }
            part->fragments_.push_back(node);
            ++count;
        }
    }
    if (!result || count != part->where_.size()) {
        ReleaseParseMemory(tree);
        return nullptr;
    }
    part->name_ = partName;
    // Moved last, so a null result leaves the caller's string intact for reading the part another
    // way.
    part->bytes_ = std::move(bytes);
    ++scanned;
    return part;
}

std::string ScannedXmlPart::TakeBytes() {
    return std::move(bytes_);
}

// Matches the top node of a fragment, not a node inside it.
std::size_t ScannedXmlPart::IndexOf(pugi::xml_node fragment) const {
    const auto found = std::find(fragments_.begin(), fragments_.end(), fragment);
    return found == fragments_.end() ? SIZE_MAX
                                     : static_cast<std::size_t>(found - fragments_.begin());
}

void ScannedXmlPart::MarkFragmentChanged(pugi::xml_node fragment) {
    const std::size_t index = IndexOf(fragment);
    // A start-tag fragment lacks the element's content, so replacing the element by it would lose
    // that content.
    if (index == SIZE_MAX || where_[index].StartTagOnly)
        throw std::logic_error("not a fragment of the scanned part");
    if (std::find(changed_.begin(), changed_.end(), index) == changed_.end())
        changed_.push_back(index);
}

bool ScannedXmlPart::FragmentChanged(pugi::xml_node fragment) const {
    const std::size_t index = IndexOf(fragment);
    return index != SIZE_MAX &&
           std::find(changed_.begin(), changed_.end(), index) != changed_.end();
}

void ScannedXmlPart::DeclareNamespace(pugi::xml_node root, const char* prefix, const char* uri) {
    const std::size_t index = IndexOf(root);
    if (index == SIZE_MAX || !where_[index].StartTagOnly)
        throw std::logic_error("not the start tag of the scanned part's root");
    rootFragment_ = index;
    const std::string name = std::string("xmlns:") + prefix;
    if (root.attribute(name.c_str()))
        return;
    root.append_attribute(name.c_str()) = uri;
    added_.emplace_back(prefix, uri);
    addedDeclarations_ += " " + name + "=\"";
    AppendEscapedAttribute(addedDeclarations_, uri);
    addedDeclarations_ += '"';
}

// Patches come in the order fragments were marked, with the root's declarations last, not sorted
// by offset. The part's bytes are not read here, so this also works after TakeBytes.
std::vector<XmlPatch> ScannedXmlPart::Patches() const {
    std::vector<XmlPatch> patches;
    for (std::size_t index : changed_) {
        XmlPatch patch;
        patch.What = XmlPatch::Kind::ReplaceElement;
        patch.Offset = where_[index].Begin;
        patch.Name = fragments_[index].name();
        PrintRaw(fragments_[index], patch.Bytes);
        patches.push_back(std::move(patch));
    }
    if (!addedDeclarations_.empty()) {
        XmlPatch patch;
        patch.What = XmlPatch::Kind::AddAttributes;
        patch.Offset = where_[rootFragment_].Begin;
        patch.Name = fragments_[rootFragment_].name();
        patch.Bytes = addedDeclarations_;
        patches.push_back(std::move(patch));
    }
    return patches;
}

}  // namespace inkveil::engine
