/*
 * Keeps watermark shapes of a header or footer inside the content control that marks them as
 * watermarks, and removes that control once it holds no shape. EnsureWatermarkBlock needs the
 * shape already in its paragraph. For a deletion the order matters: WatermarkBlockOf climbs from
 * the shape's parents, so the block must be found before the shape is removed and tidied after.
 */
#include "engine/model/watermark_block.h"

#include <cstring>
#include <string>

namespace inkveil::engine {
namespace {

bool Named(pugi::xml_node node, const char* name) {
    return std::strcmp(node.name(), name) == 0;
}

bool IsWatermarkBlock(pugi::xml_node node) {
    if (!Named(node, "w:sdt"))
        return false;
    // A missing step yields a null node in pugixml and finally an empty value, so other content
    // controls simply fail the comparison.
    const pugi::xml_node gallery =
        node.child("w:sdtPr").child("w:docPartObj").child("w:docPartGallery");
    return std::strcmp(gallery.attribute("w:val").value(), "Watermarks") == 0;
}

bool HoldsShapes(pugi::xml_node node) {
    return node.find_node([](pugi::xml_node n) {
        return Named(n, "w:drawing") || Named(n, "w:pict") || Named(n, "w:object");
    });
}

// Whether the paragraphs hold anything but their properties and empty runs.
bool HoldsContent(pugi::xml_node content) {
    for (pugi::xml_node block : content.children()) {
        if (block.type() != pugi::node_element)
            continue;
        // A table or nested content control counts as content without looking inside.
        if (!Named(block, "w:p"))
            return true;
        for (pugi::xml_node child : block.children()) {
            if (child.type() != pugi::node_element || Named(child, "w:pPr"))
                continue;
            if (!Named(child, "w:r"))
                return true;
            for (pugi::xml_node inRun : child.children()) {
                if (inRun.type() == pugi::node_element && !Named(inRun, "w:rPr"))
                    return true;
            }
        }
    }
    return false;
}

bool HasOtherParagraph(pugi::xml_node story, pugi::xml_node except) {
    for (pugi::xml_node child : story.children()) {
        if (child != except &&
            (Named(child, "w:p") || Named(child, "w:tbl") || Named(child, "w:sdt")))
            return true;
    }
    return false;
}

}  // namespace

// Only the beginning is compared, so a name with a number after it still matches.
bool IsWordWatermarkName(std::string_view name) {
    return name.starts_with("PowerPlusWaterMarkObject") || name.starts_with("WordPictureWatermark");
}

pugi::xml_node WatermarkBlockOf(pugi::xml_node node) {
    for (pugi::xml_node at = node.parent(); at; at = at.parent()) {
        if (IsWatermarkBlock(at))
            return at;
    }
    return {};
}

void EnsureWatermarkBlock(pugi::xml_node shape, unsigned id) {
    // A shape rendered again after a change is already wrapped; without this check the blocks
    // would nest.
    if (WatermarkBlockOf(shape))
        return;
    pugi::xml_node paragraph = shape.parent();
    while (paragraph && !Named(paragraph, "w:p"))
        paragraph = paragraph.parent();
    if (!paragraph)
        return;
    pugi::xml_node story = paragraph.parent();
    // Only a paragraph directly under the header or footer is wrapped; one in a table cell stays
    // as it is.
    if (!Named(story, "w:hdr") && !Named(story, "w:ftr"))
        return;
    // The block is inserted before the paragraph moves, while the paragraph still marks the place.
    pugi::xml_node block = story.insert_child_before("w:sdt", paragraph);
    pugi::xml_node properties = block.append_child("w:sdtPr");
    // A number of Word's kind, unique with the shape's.
    const unsigned number = (id * 2654435761u) & 0x7FFFFFFFu;
    // The mask keeps the number within a positive signed 32-bit range: id 1 gives 506952113. The
    // multiplier is odd, so different ids below 2^31 give different numbers.
    properties.append_child("w:id").append_attribute("w:val") = std::to_string(number).c_str();
    pugi::xml_node part = properties.append_child("w:docPartObj");
    part.append_child("w:docPartGallery").append_attribute("w:val") = "Watermarks";
    part.append_child("w:docPartUnique");
    block.append_child("w:sdtContent").append_move(paragraph);
}

void TidyWatermarkBlock(pugi::xml_node block) {
    // A null block means the deleted shape was in none.
    if (!block || HoldsShapes(block))
        return;
    const pugi::xml_node content = block.child("w:sdtContent");
    pugi::xml_node story = block.parent();
    // Empty paragraphs go with the block only when the story has another paragraph, table or
    // content control beside it; otherwise they are kept, so the header is not left without a
    // paragraph.
    if (HoldsContent(content) || !HasOtherParagraph(story, block)) {
        // The paragraphs stay where the block was.
        while (pugi::xml_node child = content.first_child())
            story.insert_move_before(child, block);
    }
    // This destroys whatever is still inside the block, so the paragraphs to keep must have been
    // moved out before.
    story.remove_child(block);
}

}  // namespace inkveil::engine
