// One XML part of the package, parsed with its whitespace kept. What comes before the root
// element (declaration, document type, comments) is kept as the original bytes; the rest is
// written raw, so markup the engine does not touch comes back as it was. Elements and
// attributes are named by the engine's prefixes inside (see PrefixMapping) and by the part's
// own when written.
#pragma once

#include <pugixml.hpp>
#include <string>

#include "engine/xml/prefixes.h"

namespace inkveil::engine {

class XmlPart {
  public:
    // Throws word::AutomationError naming the part when the bytes are not well-formed XML.
    XmlPart(std::string partName, std::string bytes);
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    const std::string& Name() const { return name_; }
    pugi::xml_node Root() const { return document_.document_element(); }

    void MarkChanged() { changed_ = true; }
    bool Changed() const { return changed_; }

    // Declares xmlns:prefix (the engine's prefix) on the root element unless it is declared
    // there already.
    void DeclareNamespace(const char* prefix, const char* uri);
    // The engine's prefix for one the part's markup names in an attribute value.
    std::string EnginePrefix(const std::string& own) const { return prefixes_.EnginePrefix(own); }

    std::string Serialize() const;

  private:
    std::string name_;
    std::string buffer_;  // parsed in place: the nodes point into it
    std::string prolog_;  // the original bytes before the root element
    pugi::xml_document document_;
    PrefixMapping prefixes_;
    bool changed_ = false;
};

}  // namespace inkveil::engine
