// What a shape found in a story is, and its size, as Word reports them.
#pragma once

#include "engine/model/story.h"

namespace inkveil::engine {

// MsoShapeType of a floating shape: picture 13, linked picture 11, WordArt 15, text box 17,
// group 6, chart 3, any other 1.
int FloatingShapeType(const ShapeRecord& shape);
// WdInlineShapeType: picture 3, linked picture 4, chart 12, any other (OLE objects ...) 1.
int InlineShapeType(const ShapeRecord& shape);

// Points, from wp:extent or the VML style.
double ShapeWidth(const ShapeRecord& shape);
double ShapeHeight(const ShapeRecord& shape);

}  // namespace inkveil::engine
