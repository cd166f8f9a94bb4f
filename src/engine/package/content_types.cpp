#include "engine/package/content_types.h"

#include "engine/package/part_name.h"

namespace inkveil::engine {
namespace {

bool SameName(const char* a, const std::string& b) {
    return ToLowerAscii(a) == ToLowerAscii(b);
}

}  // namespace

ContentTypes::ContentTypes(std::string bytes) : xml_(kContentTypesPart, std::move(bytes)) {}

std::string ContentTypes::TypeOf(const std::string& partName) const {
    const std::string name = ContentTypeName(partName);
    for (pugi::xml_node node : xml_.Root().children("Override")) {
        if (SameName(node.attribute("PartName").value(), name)) {
            return node.attribute("ContentType").value();
        }
    }
    const std::string extension = PartExtension(partName);
    for (pugi::xml_node node : xml_.Root().children("Default")) {
        if (SameName(node.attribute("Extension").value(), extension)) {
            return node.attribute("ContentType").value();
        }
    }
    return {};
}

void ContentTypes::EnsureDefault(const std::string& extension, const std::string& type) {
    for (pugi::xml_node node : xml_.Root().children("Default")) {
        if (SameName(node.attribute("Extension").value(), extension))
            return;
    }
    // Defaults come before the overrides, as Word writes them.
    pugi::xml_node first = xml_.Root().child("Override");
    pugi::xml_node node = first ? xml_.Root().insert_child_before("Default", first)
                                : xml_.Root().append_child("Default");
    node.append_attribute("Extension") = extension.c_str();
    node.append_attribute("ContentType") = type.c_str();
    xml_.MarkChanged();
}

void ContentTypes::AddOverride(const std::string& partName, const std::string& type) {
    pugi::xml_node node = xml_.Root().append_child("Override");
    node.append_attribute("PartName") = ContentTypeName(partName).c_str();
    node.append_attribute("ContentType") = type.c_str();
    xml_.MarkChanged();
}

void ContentTypes::RemoveOverride(const std::string& partName) {
    const std::string name = ContentTypeName(partName);
    for (pugi::xml_node node : xml_.Root().children("Override")) {
        if (SameName(node.attribute("PartName").value(), name)) {
            xml_.Root().remove_child(node);
            xml_.MarkChanged();
            return;
        }
    }
}

}  // namespace inkveil::engine
