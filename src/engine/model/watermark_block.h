// The content control Word keeps its watermarks in: a w:sdt of the gallery "Watermarks"
// around the header paragraph that anchors the watermark.
#pragma once

#include <pugixml.hpp>
#include <string_view>

namespace inkveil::engine {

// Whether a shape name is one of Word's watermark names.
bool IsWordWatermarkName(std::string_view name);

// Puts the paragraph that holds shape into a watermark content control, unless it is in one
// already or is no paragraph of the header itself (in a table, in another control).
void EnsureWatermarkBlock(pugi::xml_node shape, unsigned id);

// The watermark content control around node, if any.
pugi::xml_node WatermarkBlockOf(pugi::xml_node node);

// After a shape of the block went: a block without shapes goes, its paragraphs kept when they
// hold anything else (or when the story would be left without a paragraph).
void TidyWatermarkBlock(pugi::xml_node block);

}  // namespace inkveil::engine
