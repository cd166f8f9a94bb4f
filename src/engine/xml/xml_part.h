// One XML part of the package, parsed with its whitespace kept. What comes before the root
// element (declaration, document type, comments) is kept as the original bytes; the rest is
// written raw, so markup the engine does not touch comes back as it was. Elements and
// attributes are named by the engine's prefixes inside (see PrefixMapping) and by the part's
// own when written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/xml/prefixes.h"
#include "engine/xml/xml_patch.h"

namespace inkveil::engine {

// Element nesting deeper than this is refused when a part is read: no document a word
// processor writes comes near it (tables nested inside tables inside text boxes stay below a
// hundred levels), and the walks over a part stay small whatever the file holds.
inline constexpr std::size_t kMaxElementDepth = 1000;

// A part up to this size may keep its original bytes beside its tree (headers and footers).
inline constexpr std::size_t kKeptOriginalBytes = 128 << 10;

// Visits the element children of container in document order, and further down wherever
// visit(element) gives a node: the element children of that node are visited next (the
// element itself to descend into it, another node to take its contents instead, an empty node
// to go no deeper). Iterative, so that depth costs no stack.
template <typename Visit>
void WalkElements(pugi::xml_node container, Visit&& visit) {
    // Per level: the next child. The levels of a header or a paragraph fit in the room kept
    // here; deeper ones go on the heap.
    constexpr std::size_t kKept = 24;
    std::array<pugi::xml_node, kKept> kept;
    std::vector<pugi::xml_node> deeper;
    std::size_t depth = 1;
    kept[0] = container.first_child();
    const auto level = [&](std::size_t at) -> pugi::xml_node& {
        return at < kKept ? kept[at] : deeper[at - kKept];
    };
    while (depth > 0) {
        pugi::xml_node& next = level(depth - 1);
        const pugi::xml_node node = next;
        if (!node) {
            --depth;
            if (depth >= kKept)
                deeper.pop_back();
            continue;
        }
        next = node.next_sibling();
        if (node.type() != pugi::node_element)
            continue;
        if (const pugi::xml_node inner = visit(node)) {
            if (depth >= kKept)
                deeper.push_back(inner.first_child());
            else
                kept[depth] = inner.first_child();
            ++depth;
        }
    }
}

// Visits subtree and every element below it, in document order.
template <typename Visit>
void ForEachElement(pugi::xml_node subtree, Visit&& visit) {
    visit(subtree);
    WalkElements(subtree, [&](pugi::xml_node element) {
        visit(element);
        return element;
    });
}

// What the parsed trees of one document may hold at once, counted on the thread that parses (a
// tree freed while the document stays open gives its share back): a part whose parse would take
// more is refused instead of exhausting the machine's memory.
class ParseBudget {
  public:
    explicit ParseBudget(std::uint64_t limit) : limit_(limit) {}
    std::uint64_t Limit() const { return limit_; }
    std::uint64_t Used() const { return used_; }

  private:
    friend struct ParseAccounting;
    std::uint64_t limit_;
    std::uint64_t used_ = 0;
    bool exceeded_ = false;
};

// Memory taken from the budget in force on this thread (none: always granted) for what a part
// read without a tree would have taken as one: false, and nothing taken, when it does not fit.
bool ReserveParseMemory(std::uint64_t bytes);
void ReleaseParseMemory(std::uint64_t bytes);

// While one lives, the parts parsed on this thread count against the budget.
class ParseBudgetScope {
  public:
    explicit ParseBudgetScope(ParseBudget& budget);
    ~ParseBudgetScope();
    ParseBudgetScope(const ParseBudgetScope&) = delete;
    ParseBudgetScope& operator=(const ParseBudgetScope&) = delete;

  private:
    ParseBudget* previous_;
};

// How parts are parsed, and what comes before the root element (see XmlPart).
inline constexpr unsigned kXmlParseOptions = pugi::parse_default | pugi::parse_ws_pcdata |
                                             pugi::parse_declaration | pugi::parse_comments |
                                             pugi::parse_pi;
std::size_t XmlPrologLength(std::string_view bytes);
// Whether the part is UTF-8 by its first bytes and its prolog's declaration.
bool IsUtf8Xml(std::string_view bytes, std::string_view prolog);

class XmlPart {
  public:
    // Throws EngineError naming the part when the bytes are not well-formed XML,
    // nest elements deeper than kMaxElementDepth or would exceed the parse budget in force.
    // keepOriginal: a part of at most kKeptOriginalBytes keeps its original bytes beside its
    // tree, to be patched without inflating it again (see TakeOriginal).
    XmlPart(std::string partName, std::string bytes, bool keepOriginal = false);
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    const std::string& Name() const { return name_; }
    pugi::xml_node Root() const { return document_.document_element(); }

    // The part changed anywhere: it is written whole from its tree.
    void MarkChanged() { changed_ = true; }
    // Only element's subtree changed, an element the part held when it was read: unless the
    // part changes elsewhere too, it is written as its original bytes with the element's new
    // markup in place of the old (see Patches).
    void MarkElementChanged(pugi::xml_node element);
    // Something inside node, a child of the root or an element within one, is about to change
    // (node: the root, children are about to be added to it or taken from it). Called before
    // the change, while node is where it was read: unless the part changes elsewhere too, it is
    // written as its original bytes with the root's content written anew only between the
    // children that did not change (see Patches).
    void MarkContentChanged(pugi::xml_node node);
    bool Changed() const {
        return changed_ || contentChanged_ || !changedElements_.empty() ||
               !addedDeclarations_.empty();
    }
    // What changed can be written as patches of the original bytes.
    bool Patchable() const { return Changed() && !changed_; }
    // The patches that make the original bytes the part as it is now, each element's markup
    // in the part's own prefixes; only when Patchable(). Nothing when an element is not where
    // the tree says it was read.
    std::optional<std::vector<XmlPatch>> Patches() const;
    // Frees the tree and hands over the buffer it was parsed in (its memory, not the original
    // bytes: parsing in place changed them); the part is unusable after.
    std::string ReleaseBuffer();
    // The original bytes when they were kept (a copy costs less than inflating the part again
    // to patch it); once.
    std::optional<std::string> TakeOriginal() { return std::exchange(original_, std::nullopt); }

    // Declares xmlns:prefix (the engine's prefix) on the root element unless it is declared
    // there already.
    void DeclareNamespace(const char* prefix, const char* uri);
    // The engine's prefix for one the part's markup names in an attribute value.
    std::string EnginePrefix(const std::string& own) const { return prefixes_.EnginePrefix(own); }

    // Writes element, one without attributes or children, as markup in its place whenever
    // the part is written: content in the part's prefixes, checked by CheckWrittenContent when
    // it was made (well-formed, declaring no namespace), its elements nested depth deep at
    // most: what a like element was written as, not built as nodes again. Nothing of the
    // markup is in the tree: only for markup that nothing reads before the part is written,
    // and for an element that stays in the tree until then. False, and nothing noted, when the
    // part's prefixes are renamed (its tree is written in other prefixes than the markup's).
    bool WriteAsMarkup(pugi::xml_node element, std::string markup, std::size_t depth);

    std::string Serialize() const;

    // What reading the part took of the parse budget in force then: given back (with
    // ReleaseParseMemory) when its tree is freed while the document stays open, so that a part
    // read again counts once.
    std::uint64_t ParseMemory() const { return parseMemory_; }

  private:
    std::optional<std::vector<XmlPatch>> ContentPatches() const;
    struct WrittenMarkup {
        pugi::xml_node Element;
        std::string Markup;
        std::size_t Depth = 0;
    };
    // Appends node as pugixml's printer writes it (raw), the elements noted by WriteAsMarkup
    // as their markup (where it went noted in checked, when given).
    void Print(pugi::xml_node node, std::string& out,
               std::vector<XmlPatch::Checked>* checked = nullptr) const;

    std::string name_;
    std::string buffer_;  // parsed in place: the nodes point into it
    std::string prolog_;  // the original bytes before the root element
    std::optional<std::string> original_;
    std::size_t rootEndTag_ = std::string::npos;  // where its "<" was read, if known
    pugi::xml_document document_;
    PrefixMapping prefixes_;
    bool changed_ = false;
    std::vector<pugi::xml_node> changedElements_;  // each marked once, in order
    bool contentChanged_ = false;
    std::vector<std::ptrdiff_t> children_;  // the root's elements as read, by where they were
    std::vector<bool> childChanged_;        // for each of them
    std::string addedDeclarations_;         // on the root, as they are written
    std::vector<WrittenMarkup> markup_;     // see WriteAsMarkup
    std::uint64_t parseMemory_ = 0;
};

// Checks that bytes written by Serialize read back as the constructor reads them, without
// building a tree: throws EngineError naming partName, as the constructor would,
// when they would not (see the comment at its definition for what it checks and why that is
// enough).
void CheckWrittenXml(const std::string& partName, std::string_view bytes);
// The same for bytes written as an element's content (text, elements, comments, sections) into
// a part that was read and checked; false, without checking further, when they declare a
// namespace.
// Checked ranges of the bytes are taken as they are (only their depth counts).
bool CheckWrittenContent(const std::string& partName, std::string_view bytes,
                         const std::vector<XmlPatch::Checked>& checked = {});

// Appends value as the XML writer writes an attribute's value between double quotes: "&", "<"
// and '"' as references, control characters as character references.
void AppendEscapedAttribute(std::string& out, std::string_view value);

// How deep elements nest below root, root counting as 1, found up to limit + 1.
std::size_t ElementDepth(pugi::xml_node root, std::size_t limit);

// Appends node as pugixml's raw printer writes it.
void PrintRaw(pugi::xml_node node, std::string& out);
// Appends value as the XML writer writes text: "&", "<" and ">" as references, control
// characters but tabs and line ends as character references.
void AppendEscapedText(std::string& out, std::string_view value);

}  // namespace inkveil::engine
