/*
 * Answers and edits the package's list of media types directly on its XML tree, with no index
 * beside it: a lookup or edit goes through the elements in document order and takes the first
 * match. An Override for the exact part wins over the Default of its extension. Edits that alter
 * the tree mark it changed, which is what Changed reports.
 */
#include "engine/package/content_types.h"

#include "engine/package/part_name.h"

namespace inkveil::engine {
namespace {

// Whether an Override's PartName ("/word/document.xml") names the part.
bool Overrides(pugi::xml_node node, std::string_view partName) {
    // A missing PartName reads as an empty string, so it matches no part, as does a name without
    // the leading slash.
    const std::string_view name = node.attribute("PartName").value();
    return name.starts_with('/') && SamePart(name.substr(1), partName);
}

// Whether a Default is the one of the extension; extensions compare without regard to case.
bool IsDefaultOf(pugi::xml_node fallback, std::string_view extension) {
    return EqualsIgnoringAsciiCase(fallback.attribute("Extension").value(), extension);
}

}  // namespace

ContentTypes::ContentTypes(std::string bytes) : xml_(kContentTypesPart, std::move(bytes)) {}

std::string ContentTypes::TypeOf(const std::string& partName) const {
    for (pugi::xml_node node : xml_.Root().children("Override")) {
        if (Overrides(node, partName)) {
            return node.attribute("ContentType").value();
        }
    }
    const std::string extension = PartExtension(partName);
    for (pugi::xml_node node : xml_.Root().children("Default")) {
        if (IsDefaultOf(node, extension)) {
            return node.attribute("ContentType").value();
        }
    }
    return {};
}

// A Default already there for the extension stays as it is, even when its type differs from the
// one asked for; a part that needs another type takes an Override.
void ContentTypes::EnsureDefault(const std::string& extension, const std::string& type) {
    for (pugi::xml_node node : xml_.Root().children("Default")) {
        if (IsDefaultOf(node, extension))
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

// The new element goes last and TypeOf takes the first match, so an older Override left in place
// would hide it.
void ContentTypes::AddOverride(const std::string& partName, const std::string& type) {
    RemoveOverride(partName);  // one left behind by a part that is gone
    pugi::xml_node node = xml_.Root().append_child("Override");
    node.append_attribute("PartName") = ContentTypeName(partName).c_str();
    node.append_attribute("ContentType") = type.c_str();
    xml_.MarkChanged();
}

void ContentTypes::RemoveOverride(const std::string& partName) {
    for (pugi::xml_node node : xml_.Root().children("Override")) {
        if (Overrides(node, partName)) {
            // The loop must end here, since its next step would start from the node just removed.
            // When nothing matches, the tree stays unmarked.
            xml_.Root().remove_child(node);
            xml_.MarkChanged();
            return;
        }
    }
}

}  // namespace inkveil::engine
