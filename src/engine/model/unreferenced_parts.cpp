// What deleted markup leaves behind: relationships nothing names and parts nothing reaches.
#include "engine/model/word_document.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "engine/package/part_name.h"

namespace inkveil::engine {
namespace {

// The part whose relationships a .rels part holds; nothing when the name is no .rels name.
std::optional<std::string> SourceOfRelationshipsPart(const std::string& relsName) {
    const std::string folder = PartFolder(relsName);
    const std::string file = relsName.substr(folder.size());
    if (!EndsWith(folder, "_rels/") || !EndsWith(ToLowerAscii(file), ".rels"))
        return std::nullopt;
    return folder.substr(0, folder.size() - 6) + file.substr(0, file.size() - 5);
}

}  // namespace

std::set<std::string> RelationshipIdsIn(pugi::xml_node subtree, const Relationships& relationships,
                                        IdAttributes which) {
    // Markup names relationships in r: attributes (r:id, r:embed, r:link ...) and in VML's
    // o:relid; any other attribute with such a value is only counted as a use.
    const auto counts = [which](const char* name) {
        return which == IdAttributes::Any || std::strncmp(name, "r:", 2) == 0 ||
               std::strcmp(name, "o:relid") == 0;
    };
    std::set<std::string> ids;
    ForEachElement(subtree, [&](pugi::xml_node node) {
        for (pugi::xml_attribute attribute : node.attributes()) {
            if (counts(attribute.name()) && relationships.ById(attribute.value()) != nullptr)
                ids.insert(attribute.value());
        }
    });
    return ids;
}

void WordDocument::NoteReleasedIds(const std::string& sourcePart,
                                   const std::set<std::string>& ids) {
    releasedIds_[sourcePart].insert(ids.begin(), ids.end());
}

void WordDocument::DropUnreferenced() {
    std::vector<std::string> candidates;
    for (const auto& [source, ids] : releasedIds_) {
        if (!package_->Has(source))
            continue;
        Relationships& relationships = package_->RelationshipsOf(source);
        const std::set<std::string> used =
            RelationshipIdsIn(package_->Xml(source).Root(), relationships, IdAttributes::Any);
        for (const std::string& id : ids) {
            const Relationship* relationship = relationships.ById(id);
            if (relationship == nullptr || used.contains(id))
                continue;
            if (!relationship->External)
                candidates.push_back(relationships.TargetPart(*relationship));
            relationships.Remove(id);
        }
    }
    while (!candidates.empty()) {
        const std::string part = candidates.back();
        candidates.pop_back();
        if (!package_->Has(part))
            continue;
        bool referenced = false;
        for (const std::string& name : package_->PartNames()) {
            const auto source = SourceOfRelationshipsPart(name);
            if (!source || ToLowerAscii(*source) == ToLowerAscii(part))
                continue;
            const Relationships& relationships = package_->RelationshipsOf(*source);
            for (const Relationship& relationship : relationships.All()) {
                if (!relationship.External &&
                    ToLowerAscii(relationships.TargetPart(relationship)) == ToLowerAscii(part)) {
                    referenced = true;
                }
            }
        }
        if (referenced)
            continue;
        const Relationships& own = package_->RelationshipsOf(part);
        for (const Relationship& relationship : own.All()) {
            if (!relationship.External)
                candidates.push_back(own.TargetPart(relationship));
        }
        package_->Drop(part);
    }
}

}  // namespace inkveil::engine
