// A shape's name and how it lies against the text, read from its markup as Word reports them.
#pragma once

#include <string>

#include "engine/model/story.h"

namespace inkveil::engine {

// Shape.Name: the drawing's wp:docPr name, a VML shape's id.
std::string ShapeName(const ShapeRecord& shape);

// WrapFormat.Type: square 0, tight 1, through 2, in front of the text 3, top and bottom 4,
// behind the text 5, in line with the text 7.
int ShapeWrapType(const ShapeRecord& shape);

}  // namespace inkveil::engine
