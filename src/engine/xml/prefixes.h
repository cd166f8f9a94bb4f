// Namespace prefixes: the engine names elements and attributes by fixed prefixes (w:, r:, wp:,
// a:, v: ...; none for package relationships and content types), whatever prefixes a part
// binds those namespaces to. A part that binds them otherwise (ns0: for WordprocessingML, a
// prefixed relationships root, a usual prefix bound to another namespace) is renamed to the
// engine's prefixes when it is read and back to its own when it is written, so untouched
// markup comes back as it was and what the engine added uses the part's prefixes.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace inkveil::engine {

// Whether a name as the tree holds it (ending in a zero byte) begins with "xmlns", read without
// measuring it: most attributes are not declarations.
inline bool BeginsWithXmlns(const char* name) {
    return name[0] == 'x' && name[1] == 'm' && name[2] == 'l' && name[3] == 'n' && name[4] == 's';
}

// The prefix the engine uses for a namespace ("" for none), when it uses one. Strict Open XML
// namespaces have the prefix of their transitional counterpart.
std::optional<std::string> EnginePrefixOf(const std::string& uri);

// A part's namespace declarations in document order: the prefix ("" for the default
// namespace) and the namespace, as the part holds them.
using Declarations = std::vector<std::pair<std::string_view, std::string_view>>;

// The declarations of the parts of one document found to need no renaming, the last few sets
// of them: its headers and footers mostly declare the same namespaces the same way (a header,
// its relationships part, the main part and the others are read in turn, each declaring its
// own), and comparing them costs less than working out the renaming again. While a
// KnownDeclarationsScope lives, Normalize and CheckPrefixBindings on its thread consult it and
// add to it; without one they work every part out anew.
class KnownDeclarations {
  public:
    bool Contains(const Declarations& declared) const;
    void Add(const Declarations& declared);

  private:
    std::array<std::vector<std::pair<std::string, std::string>>, 8> sets_;
    std::size_t next_ = 0;  // the set replaced next
};

class KnownDeclarationsScope {
  public:
    explicit KnownDeclarationsScope(KnownDeclarations& known);
    ~KnownDeclarationsScope();
    KnownDeclarationsScope(const KnownDeclarationsScope&) = delete;
    KnownDeclarationsScope& operator=(const KnownDeclarationsScope&) = delete;

  private:
    KnownDeclarations* previous_;
};

// Throws EngineError naming partName, as Normalize does, when a part with these
// declarations could not be written back as it is.
void CheckPrefixBindings(const Declarations& declared, const std::string& partName);

// Whether a part with these declarations is read with its own prefixes: Normalize would
// neither rename nor refuse anything.
bool PrefixesAreOwn(const Declarations& declared);

class PrefixMapping {
  public:
    // Renames the document's elements, attributes and declarations to the engine's prefixes
    // where they differ. Throws EngineError naming partName when the part binds one
    // prefix to several namespaces, or one of the engine's namespaces to several prefixes
    // (it could not be written back as it was).
    void Normalize(pugi::xml_document& document, const std::string& partName,
                   bool declarationsBeyondRoot);
    // Whether Normalize renamed anything: only then does writing rename back.
    bool Renamed() const { return !toOwn_.empty(); }
    // Renames a copy of the document back to the part's own prefixes; a prefix the engine
    // declared since that the part used for another namespace gets a fresh one.
    void Restore(pugi::xml_document& copy) const;
    // The engine's prefix for one of the part's own (as markup compatibility's Requires and
    // Ignorable name them).
    std::string EnginePrefix(const std::string& own) const;

  private:
    std::map<std::string, std::string> toEngine_;  // the part's own prefix -> the engine's
    std::map<std::string, std::string> toOwn_;     // engine prefix -> the part's own
    std::set<std::string> ownPrefixes_;            // every prefix the part declares
};

}  // namespace inkveil::engine
