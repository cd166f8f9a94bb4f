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
    if (!EndsWith(folder, "_rels/") || !EndsWithIgnoringAsciiCase(file, ".rels"))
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
    // Another part's tree need not be searched at the save when its deleted markup named no
    // relationship.
    if (ids.empty() && !SamePart(sourcePart, mainPart_))
        return;
    auto found = releasedIds_.find(sourcePart);
    if (found == releasedIds_.end())
        found = releasedIds_.emplace(PartName(sourcePart), std::set<std::string>()).first;
    found->second.insert(ids.begin(), ids.end());
}

void WordDocument::DropUnreferenced() {
    std::vector<std::string> candidates;
    for (const auto& [sourceName, ids] : releasedIds_) {
        const std::string& source = sourceName.Text();
        if (!package_->Has(source))
            continue;
        if (SamePart(source, mainPart_))
            RequireMainTree();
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

    // How many internal relationships of other parts lead to each part, counted once over
    // every relationships part present; a relationships part that goes takes its own off the
    // count.
    PartHashMap<std::size_t> referrers;
    PartSet counted;  // sources whose relationships are in the count
    const auto forEachTarget = [&](const std::string& source, auto&& visit) {
        const Relationships& relationships = package_->RelationshipsOf(source);
        for (const Relationship& relationship : relationships.All()) {
            if (relationship.External)
                continue;
            std::string target = relationships.TargetPart(relationship);
            if (!SamePart(target, source))
                visit(std::move(target));
        }
    };
    // The count of a target, made at zero the first time it is reached.
    const auto referrersOf = [&](const std::string& target) -> std::size_t& {
        auto found = referrers.find(target);
        if (found == referrers.end())
            found = referrers.emplace(PartName(target), 0).first;
        return found->second;
    };
    const auto uncount = [&](const std::string& source, std::vector<std::string>* reached) {
        const auto found = counted.find(source);
        if (found == counted.end())
            return;
        counted.erase(found);
        forEachTarget(source, [&](std::string target) {
            --referrersOf(target);
            if (reached != nullptr)
                reached->push_back(std::move(target));
        });
    };
    for (const std::string& name : package_->PartNames()) {
        const auto source = SourceOfRelationshipsPart(name);
        if (!source || !counted.emplace(*source).second)
            continue;
        forEachTarget(*source, [&](const std::string& target) { ++referrersOf(target); });
    }
    while (!candidates.empty()) {
        const std::string part = candidates.back();
        candidates.pop_back();
        if (!package_->Has(part))
            continue;
        const auto count = referrers.find(part);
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
