// The relationships of one source part (its .rels part).
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/xml/xml_part.h"

namespace inkveil::engine {

struct Relationship {
    std::string Id;
    std::string Type;
    std::string Target;
    bool External = false;
};

// Strict Open XML names the relationship types of its parts under another base than the
// transitional one; the engine compares types by their transitional names.
std::string TransitionalType(std::string_view type);
std::string StrictType(std::string_view transitionalType);

class Relationships {
  public:
    // bytes: the .rels part, or nothing when the source part has none yet. Throws
    // EngineError for a relationship no package may hold.
    Relationships(std::string sourcePart, std::optional<std::string> bytes);

    const std::string& SourcePart() const { return sourcePart_; }
    const std::string& PartName() const { return relsPartName_; }
    const std::vector<Relationship>& All() const { return relationships_; }
    const Relationship* ById(const std::string& id) const;
    // Of the type in its transitional or its Strict name.
    const Relationship* FirstOfType(const std::string& type) const;
    // The part an internal relationship targets.
    std::string TargetPart(const Relationship& relationship) const;

    // Adds an internal relationship to targetPart and gives its new id.
    std::string Add(const std::string& type, const std::string& targetPart);
    void Remove(const std::string& id);
    // Removes all of them at once.
    void Remove(const std::set<std::string>& ids);

    bool Changed() const { return built_ || patched_ || (xml_ && xml_->Changed()); }
    bool Exists() const { return built_ || xml_ != nullptr || original_.has_value(); }
    std::string Serialize() const;
    // Whether Serialize writes the same bytes as other's without serializing either: both are
    // new parts written from relationships alone, and those are the same.
    bool WritesAsNew(const Relationships& other) const;
    // Whether the part was read without a tree (built when a relationship is removed, or added
    // to a part not written as its tree would write it).
    bool ReadWithoutTree() const { return original_.has_value(); }

  private:
    // Throws EngineError for an internal relationship that leads out of the package
    // or to the package's own bookkeeping, which no part may be taken for.
    void CheckTargets() const;
    // Reads the relationships of an ordinary part in one pass over its bytes (kept, for a tree
    // later); false, and nothing read, when the part must be read as a tree.
    bool Scan(std::string& bytes);
    // The part's tree, parsed from the bytes kept when the part was read without one.
    XmlPart& Tree();

    std::string sourcePart_;
    std::string relsPartName_;
    std::unique_ptr<XmlPart> xml_;
    std::optional<std::string> original_;  // the part's bytes while it has no tree
    // Where the root's end tag starts in them, when they are what the tree would write.
    std::optional<std::size_t> rootEndTag_;
    bool patched_ = false;  // relationships added to them
    bool built_ = false;    // the part is new: written from relationships_
    void Reindex();

    std::vector<Relationship> relationships_;
    mutable std::vector<std::optional<std::string>> targetParts_;  // of each, once resolved
    std::unordered_map<std::string, std::size_t> byId_;            // the first of each id
};

}  // namespace inkveil::engine
