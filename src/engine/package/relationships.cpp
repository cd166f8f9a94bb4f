#include "engine/package/relationships.h"

#include <cstring>

#include "engine/package/part_name.h"
#include "watermark/word.h"

namespace inkveil::engine {
namespace {

constexpr const char* kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";

}  // namespace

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
    }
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
            throw word::AutomationError("文档部件 /" + relsPartName_ + " 中的关系 " +
                                        relationship.Id + "（目标“" + relationship.Target + "”）" +
                                        what + "，不是有效的 Word 文档，已拒绝处理。");
        }
    }
}

const Relationship* Relationships::ById(const std::string& id) const {
    for (const auto& relationship : relationships_) {
        if (relationship.Id == id)
            return &relationship;
    }
    return nullptr;
}

const Relationship* Relationships::FirstOfType(const std::string& type) const {
    for (const auto& relationship : relationships_) {
        if (relationship.Type == type)
            return &relationship;
    }
    return nullptr;
}

std::string Relationships::TargetPart(const Relationship& relationship) const {
    return ResolveTarget(sourcePart_, relationship.Target);
}

std::string Relationships::Add(const std::string& type, const std::string& targetPart) {
    if (!xml_) {
        xml_ = std::make_unique<XmlPart>(
            relsPartName_, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" "
                                       "standalone=\"yes\"?>\r\n<Relationships xmlns=\"") +
                               kRelationshipsNamespace + "\"></Relationships>");
    }
    std::string id;
    for (int n = static_cast<int>(relationships_.size()) + 1;; ++n) {
        id = "rId" + std::to_string(n);
        if (ById(id) == nullptr)
            break;
    }
    const std::string target = RelativeTarget(sourcePart_, targetPart);
    pugi::xml_node node = xml_->Root().append_child("Relationship");
    node.append_attribute("Id") = id.c_str();
    node.append_attribute("Type") = type.c_str();
    node.append_attribute("Target") = target.c_str();
    relationships_.push_back({id, type, target, false});
    xml_->MarkChanged();
    return id;
}

void Relationships::Remove(const std::string& id) {
    for (pugi::xml_node node : xml_->Root().children("Relationship")) {
        if (id == node.attribute("Id").value()) {
            xml_->Root().remove_child(node);
            break;
        }
    }
    std::erase_if(relationships_, [&](const Relationship& r) { return r.Id == id; });
    xml_->MarkChanged();
}

}  // namespace inkveil::engine
