/*
 * Turns the numbers Word uses for alignment, reference frame and wrap side into the words VML and
 * DrawingML write. The functions are pure lookups without shared state. They treat unknown input
 * differently: the alignment functions answer nullptr, while the name functions fall back to a
 * default word, so a caller that must refuse a bad number asks IsRelativePosition or IsWrapSide
 * first.
 */
#include "engine/model/shape_position.h"

namespace inkveil::engine {
namespace {

// These special positions are whole numbers that a double holds exactly, so comparing them with ==
// is reliable.
constexpr double kShapeTop = -999999, kShapeLeft = -999998, kShapeBottom = -999997;
constexpr double kShapeRight = -999996, kShapeCenter = -999995, kShapeInside = -999994;
constexpr double kShapeOutside = -999993;

// An index outside 0-7 takes entry 0: both -1 and 8 give "margin" in the tables here. The array
// reference fixes the size at eight, matching the range IsRelativePosition accepts.
const char* Pick(int index, const char* const (&names)[8]) {
    return names[IsRelativePosition(index) ? index : 0];
}

}  // namespace

// For example, -999995 gives "center", while 72 gives nullptr and is a plain position. The top and
// bottom values also give nullptr here, as they have no horizontal meaning.
const char* HorizontalAlignment(double left) {
    if (left == kShapeCenter)
        return "center";
    if (left == kShapeLeft)
        return "left";
    if (left == kShapeRight)
        return "right";
    if (left == kShapeInside)
        return "inside";
    if (left == kShapeOutside)
        return "outside";
    return nullptr;
}

const char* VerticalAlignment(double top) {
    if (top == kShapeCenter)
        return "center";
    if (top == kShapeTop)
        return "top";
    if (top == kShapeBottom)
        return "bottom";
    if (top == kShapeInside)
        return "inside";
    if (top == kShapeOutside)
        return "outside";
    return nullptr;
}

// This range also guards the indexing in Pick: widening it without lengthening every table would
// read past their end.
bool IsRelativePosition(int relativeTo) {
    return relativeTo >= 0 && relativeTo <= 7;
}

const char* VmlHorizontalRelative(int relativeTo) {
    static const char* const kNames[8] = {"margin",
                                          "page",
                                          "text",
                                          "char",
                                          "left-margin-area",
                                          "right-margin-area",
                                          "inner-margin-area",
                                          "outer-margin-area"};
    return Pick(relativeTo, kNames);
}

const char* VmlVerticalRelative(int relativeTo) {
    static const char* const kNames[8] = {"margin",
                                          "page",
                                          "text",
                                          "line",
                                          "top-margin-area",
                                          "bottom-margin-area",
                                          "inner-margin-area",
                                          "outer-margin-area"};
    return Pick(relativeTo, kNames);
}

// The anchor words have no margin areas, so 4-7 all become "page": 4 is "left-margin-area" in
// VmlHorizontalRelative but "page" here.
const char* VmlAnchorX(int relativeTo) {
    static const char* const kNames[8] = {"margin", "page", "text", "char",
                                          "page",   "page", "page", "page"};
    return Pick(relativeTo, kNames);
}

const char* VmlAnchorY(int relativeTo) {
    static const char* const kNames[8] = {"margin", "page", "text", "line",
                                          "page",   "page", "page", "page"};
    return Pick(relativeTo, kNames);
}

// Same numbering as the VML table but other spellings: 2 is "column" here and "text" there.
const char* DrawingHorizontalRelative(int relativeTo) {
    static const char* const kNames[8] = {"margin",       "page",         "column",
                                          "character",    "leftMargin",   "rightMargin",
                                          "insideMargin", "outsideMargin"};
    return Pick(relativeTo, kNames);
}

const char* DrawingVerticalRelative(int relativeTo) {
    static const char* const kNames[8] = {"margin",       "page",         "paragraph",
                                          "line",         "topMargin",    "bottomMargin",
                                          "insideMargin", "outsideMargin"};
    return Pick(relativeTo, kNames);
}

bool IsWrapSide(int side) {
    return side >= 0 && side <= 3;
}

// Side 0 and any unknown number share the default, so 9 reads as both sides. Only that word
// depends on the drawing flag.
const char* WrapSideName(int side, bool drawing) {
    switch (side) {
        case 1:
            return "left";
        case 2:
            return "right";
        case 3:
            return "largest";
        default:
            return drawing ? "bothSides" : "both";
    }
}

}  // namespace inkveil::engine
