// Word's position, anchor and wrap values and their names in VML and DrawingML.
#pragma once

#include <optional>

namespace inkveil::engine {

// The alignment a special Left value (wdShapeCenter, wdShapeLeft, ...) stands for; nullptr
// for a plain position.
const char* HorizontalAlignment(double left);
// The same for Top (wdShapeCenter, wdShapeTop, wdShapeBottom, ...).
const char* VerticalAlignment(double top);

// Whether Word knows the value (WdRelativeHorizontalPosition / WdRelativeVerticalPosition 0-7).
bool IsRelativePosition(int relativeTo);

const char* VmlHorizontalRelative(int relativeTo);
const char* VmlVerticalRelative(int relativeTo);
const char* VmlAnchorX(int relativeTo);
const char* VmlAnchorY(int relativeTo);
const char* DrawingHorizontalRelative(int relativeTo);
const char* DrawingVerticalRelative(int relativeTo);

// WdWrapSideType (both, left, right, largest); DrawingML spells both sides "bothSides".
bool IsWrapSide(int side);
const char* WrapSideName(int side, bool drawing);

}  // namespace inkveil::engine
