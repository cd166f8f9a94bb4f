#include "engine/package/relationships.h"

#include <cstring>
#include <functional>

#include "engine/engine_error.h"
#include "engine/package/part_name.h"
#include "engine/xml/xml_part.h"

namespace inkveil::engine {
namespace {

constexpr const char* kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";

constexpr std::string_view kTransitionalBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kStrictBase = "http://purl.oclc.org/ooxml/officeDocument/relationships/";

}  // namespace

std::string TransitionalType(std::string_view type) {
    if (type.substr(0, kStrictBase.size()) == kStrictBase)
        return std::string(kTransitionalBase) + std::string(type.substr(kStrictBase.size()));
    return std::string(type);
}

std::string StrictType(std::string_view transitionalType) {
    if (transitionalType.substr(0, kTransitionalBase.size()) == kTransitionalBase) {
        return std::string(kStrictBase) +
               std::string(transitionalType.substr(kTransitionalBase.size()));
    }
    return std::string(transitionalType);
}

Relationships::Relationships(std::string sourcePart, std::optional<std::string> bytes)
    : sourcePart_(std::move(sourcePart)), relsPartName_(RelationshipsPartOf(sourcePart_)) {
    if (!bytes)
        return;
    xml_ = std::make_unique<XmlPart>(relsPartName_, std::move(*bytes));
    for (pugi::xml_node node : xml_->Root().children("Relationship")) {
        relationships_.push_back(
            {node.attribute("Id").value(), node.attribute("Type").value(),
             node.attribute("Target").value(),
             std::strcmp(node.attribute("TargetMode").value(), "External") == 0});
        targetParts_.emplace_back();
    }
    Reindex();
    CheckTargets();
}

void Relationships::CheckTargets() const {
    for (const Relationship& relationship : relationships_) {
        if (relationship.External)
            continue;
        const char* what = nullptr;
        if (ClimbsOutOfPackage(sourcePart_, relationship.Target)) {
            what = "指向压缩包之外";
        } else if (IsPackageBookkeeping(TargetPart(relationship))) {
            what = "指向文档包自身的结构部件";
        }
        if (what != nullptr) {
            throw EngineError("文档部件 /" + relsPartName_ + " 中的关系 " + relationship.Id +
                              "（目标“" + relationship.Target + "”）" + what +
                              "，不是有效的 Word 文档，已拒绝处理。");
        }
    }
}

void Relationships::Reindex() {
    byId_.clear();
    for (std::size_t i = 0; i < relationships_.size(); ++i)
        byId_.emplace(relationships_[i].Id, i);
}

const Relationship* Relationships::ById(const std::string& id) const {
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : &relationships_[found->second];
}

const Relationship* Relationships::FirstOfType(const std::string& type) const {
    const std::string wanted = TransitionalType(type);
    for (const auto& relationship : relationships_) {
        if (TransitionalType(relationship.Type) == wanted)
            return &relationship;
    }
    return nullptr;
}

std::string Relationships::TargetPart(const Relationship& relationship) const {
    // One of these (as callers have it from All, ById or FirstOfType) has its target resolved.
    const Relationship* first = relationships_.data();
    const std::less<const Relationship*> before;
    if (!before(&relationship, first) && before(&relationship, first + relationships_.size())) {
        std::optional<std::string>& part =
            targetParts_[static_cast<std::size_t>(&relationship - first)];
        if (!part)
            part = ResolveTarget(sourcePart_, relationship.Target);
        return *part;
    }
    return ResolveTarget(sourcePart_, relationship.Target);
}

std::string Relationships::Add(const std::string& type, const std::string& targetPart) {
    // A part that did not exist is written from the relationships alone.
    if (!xml_)
        built_ = true;
    std::string id;
    for (int n = static_cast<int>(relationships_.size()) + 1;; ++n) {
        id = "rId" + std::to_string(n);
        if (ById(id) == nullptr)
            break;
    }
    const std::string target = RelativeTarget(sourcePart_, targetPart);
    if (xml_) {
        pugi::xml_node node = xml_->Root().append_child("Relationship");
        node.append_attribute("Id") = id.c_str();
        node.append_attribute("Type") = type.c_str();
        node.append_attribute("Target") = target.c_str();
        xml_->MarkChanged();
    }
    relationships_.push_back({id, type, target, false});
    targetParts_.emplace_back();
    byId_.emplace(id, relationships_.size() - 1);
    return id;
}

std::string Relationships::Serialize() const {
    if (!built_)
        return xml_->Serialize();
    // As the part made from "<Relationships xmlns=...></Relationships>" would be written.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    out += "<Relationships xmlns=\"";
    out += kRelationshipsNamespace;
    out += relationships_.empty() ? "\"/>" : "\">";
    if (relationships_.empty())
        return out;
    for (const Relationship& relationship : relationships_) {
        out += "<Relationship Id=\"";
        AppendEscapedAttribute(out, relationship.Id);
        out += "\" Type=\"";
        AppendEscapedAttribute(out, relationship.Type);
        out += "\" Target=\"";
        AppendEscapedAttribute(out, relationship.Target);
        out += "\"/>";
    }
    out += "</Relationships>";
    return out;
}

void Relationships::Remove(const std::string& id) {
    Remove(std::set<std::string>{id});
}

// The first element of each id goes, and every relationship of that id.
void Relationships::Remove(const std::set<std::string>& ids) {
    if (ids.empty() || !Exists())
        return;
    std::set<std::string> left = ids;
    for (pugi::xml_node node = xml_ ? xml_->Root().child("Relationship") : pugi::xml_node();
         node && !left.empty();) {
        const pugi::xml_node next = node.next_sibling("Relationship");
        if (left.erase(node.attribute("Id").value()) != 0)
            xml_->Root().remove_child(node);
        node = next;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < relationships_.size(); ++i) {
        if (ids.contains(relationships_[i].Id))
            continue;
        if (kept != i) {
            relationships_[kept] = std::move(relationships_[i]);
            targetParts_[kept] = std::move(targetParts_[i]);
        }
        ++kept;
    }
    relationships_.resize(kept);
    targetParts_.resize(kept);
    Reindex();
    if (xml_)
        xml_->MarkChanged();
}

}  // namespace inkveil::engine
