// What deleted markup leaves behind: relationships nothing names and parts nothing reaches.
#include "engine/model/word_document.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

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
        std::set<std::string> unused;
        for (const std::string& id : ids) {
            const Relationship* relationship = relationships.ById(id);
            if (relationship == nullptr || used.contains(id))
                continue;
            if (!relationship->External)
                candidates.push_back(relationships.TargetPart(*relationship));
            unused.insert(id);
        }
        relationships.Remove(unused);
    }
    if (candidates.empty())
        return;

    // How many internal relationships of other parts lead to each part (by lower-case name),
    // counted once over every relationships part present; a relationships part that goes
    // takes its own off the count.
    std::unordered_map<std::string, std::size_t> referrers;
    std::set<std::string> counted;  // lower-case sources whose relationships are in the count
    const auto forEachTarget = [&](const std::string& source, auto&& visit) {
        const Relationships& relationships = package_->RelationshipsOf(source);
        const std::string lowerSource = ToLowerAscii(source);
        for (const Relationship& relationship : relationships.All()) {
            if (relationship.External)
                continue;
            std::string target = relationships.TargetPart(relationship);
            std::string lowerTarget = ToLowerAscii(target);
            if (lowerTarget != lowerSource)
                visit(std::move(target), lowerTarget);
        }
    };
    const auto uncount = [&](const std::string& source, std::vector<std::string>* reached) {
        if (counted.erase(ToLowerAscii(source)) == 0)
            return;
        forEachTarget(source, [&](std::string target, const std::string& lower) {
            --referrers[lower];
            if (reached != nullptr)
                reached->push_back(std::move(target));
        });
    };
    for (const std::string& name : package_->PartNames()) {
        const auto source = SourceOfRelationshipsPart(name);
        if (!source || !counted.insert(ToLowerAscii(*source)).second)
            continue;
        forEachTarget(*source, [&](std::string, const std::string& lower) { ++referrers[lower]; });
    }
    while (!candidates.empty()) {
        const std::string part = candidates.back();
        candidates.pop_back();
        if (!package_->Has(part))
            continue;
        const auto count = referrers.find(ToLowerAscii(part));
        if (count != referrers.end() && count->second > 0)
            continue;
        // The part goes with its relationships part; what only it reached becomes a candidate.
        uncount(part, &candidates);
        if (const auto source = SourceOfRelationshipsPart(part))
            uncount(*source, nullptr);
        package_->Drop(part);
    }
}

}  // namespace inkveil::engine
