// A large XML part read without a tree: its bytes are tokenized once (names, attributes,
// nesting, comments, CDATA sections, references) and only the few elements a job reads or
// changes are parsed, each on its own, into a small tree of fragments. Changed fragments are
// written back as patches of the original bytes, which stay as they were read.
//
// The scan takes a part only when it is plainly well-formed in a way the parser is sure to read
// the same: anything else (a document type inside, processing instructions or text after the
// root, a null byte, an entity a document type would define, nesting beyond kMaxElementDepth,
// prefixes the part would be renamed by, more tree than the parse budget leaves room for) makes
// the part be read as a tree after all, which refuses it or reads it exactly as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xml/prefixes.h"
#include "engine/xml/xml_patch.h"
#include "engine/xml/xml_tokenizer.h"

namespace inkveil::engine {

// A piece of the original bytes parsed on its own: an element whole, or only its start tag (its
// attributes, as an empty element).
struct ScanFragment {
    std::size_t Begin = 0, End = 0;  // [Begin, End) of the original bytes
    bool StartTagOnly = false;
};

// Whether parts may be scanned at all (on unless turned off: tests compare the scan with the
// tree), and how many parts the scan has taken in this process.
void EnablePartScanning(bool enabled);
bool PartScanningEnabled();
std::uint64_t PartsScanned();
// What the parser allocates for a tree of that many nodes and attributes (as counted by the
// tokenizer): what a part read without one takes of the parse budget.
std::uint64_t TreeBytes(std::uint64_t nodes, std::uint64_t attributes);

// Whether the parser reads the bytes, as UTF-8, to the tree their names say with their own
// prefixes (the tokenizer's pass alone, nothing kept); false for anything it would refuse,
// rename or might read otherwise. The parse budget is not consulted: no tree is made.
bool ReadsAsTheParserWould(std::string_view bytes);

class ScannedXmlPart {
  public:
    // Scans bytes (taken on success), the visitor told of each element (see xml_tokenizer.h)
    // and asked for the fragments to keep (std::vector<ScanFragment> Wanted() const); nothing,
    // and bytes untouched, when the part must be read as a tree. Counts against the parse
    // budget in force on this thread.
    template <typename Visitor>
    static std::unique_ptr<ScannedXmlPart> Scan(const std::string& partName, std::string& bytes,
                                                Visitor& visitor) {
        if (!PartScanningEnabled())
            return nullptr;
        xml_scan::Tokenizer<Visitor> tokenizer(bytes, visitor);
        if (!tokenizer.Run())
            return nullptr;
        return Keep(partName, bytes, visitor.Wanted(), tokenizer.Declared(), tokenizer.Nodes(),
                    tokenizer.Attributes());
    }
    ~ScannedXmlPart();
    ScannedXmlPart(const ScannedXmlPart&) = delete;
    ScannedXmlPart& operator=(const ScannedXmlPart&) = delete;

    const std::string& Name() const { return name_; }
    // The original bytes, until taken.
    const std::string& Bytes() const { return bytes_; }
    std::string TakeBytes();

    // The fragments in the order they were wanted, each an element (start-tag fragments are
    // empty elements with their attributes).
    const std::vector<pugi::xml_node>& Fragments() const { return fragments_; }

    // The fragment (one of Fragments(), not a node inside one) changed.
    void MarkFragmentChanged(pugi::xml_node fragment);
    bool FragmentChanged(pugi::xml_node fragment) const;
    // Declares xmlns:prefix on the root element unless it is declared there already; the root's
    // start tag must be one of the fragments.
    void DeclareNamespace(pugi::xml_node root, const char* prefix, const char* uri);
    // The declarations added, in order (prefix, namespace).
    const std::vector<std::pair<std::string, std::string>>& AddedDeclarations() const {
        return added_;
    }
    bool Changed() const { return !changed_.empty() || !added_.empty(); }
    // The patches that make the original bytes the part as it is now.
    std::vector<XmlPatch> Patches() const;

    // What the part's tree would have taken of the parse budget, reserved for it while the part
    // is scanned (given back when it is read as a tree after all).
    std::uint64_t ReservedParseMemory() const { return reserved_; }

  private:
    ScannedXmlPart() = default;
    static std::unique_ptr<ScannedXmlPart> Keep(const std::string& partName, std::string& bytes,
                                                std::vector<ScanFragment> wanted,
                                                const Declarations& declared, std::uint64_t nodes,
                                                std::uint64_t attributes);
    std::size_t IndexOf(pugi::xml_node fragment) const;

    std::string name_;
    std::string bytes_;
    std::string fragmentBuffer_;  // parsed in place
    pugi::xml_document fragmentDocument_;
    std::vector<pugi::xml_node> fragments_;
    std::vector<ScanFragment> where_;   // of each fragment
    std::vector<std::size_t> changed_;  // fragment indexes, each once, in order
    std::size_t rootFragment_ = SIZE_MAX;
    std::vector<std::pair<std::string, std::string>> added_;
    std::string addedDeclarations_;  // as written
    std::uint64_t reserved_ = 0;
};

}  // namespace inkveil::engine
