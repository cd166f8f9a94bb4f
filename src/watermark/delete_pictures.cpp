#include <cmath>

#include "watermark/document_pass.h"

namespace inkveil {

namespace {

// Centimetres per point: this decimal exactly, not the quotient 2.54 / 72.
constexpr double PointToCmFactor = 0.03527778;
// A difference must be below this many centimetres to count as equal.
constexpr double SizeTolerance = 0.006;

bool MatchesSize(float widthPt, float heightPt, const JobSettings& settings) {
    return std::fabs(widthPt * PointToCmFactor - settings.DeleteWidthCm) < SizeTolerance &&
           std::fabs(heightPt * PointToCmFactor - settings.DeleteHeightCm) < SizeTolerance;
}

}  // namespace

void DeletePicturesBySize(word::Document& document, const JobSettings& settings) {
    const auto shapes = document.Shapes();
    for (int i = shapes->Count(); i >= 1; --i) {
        if (shapes->Item(i)->Type() == word::msoPicture &&
            MatchesSize(shapes->Item(i)->Width(), shapes->Item(i)->Height(), settings)) {
            shapes->Item(i)->Delete();
        }
    }
    const auto inlineShapes = document.InlineShapes();
    for (int i = inlineShapes->Count(); i >= 1; --i) {
        if (inlineShapes->Item(i)->Type() == word::wdInlineShapePicture &&
            MatchesSize(inlineShapes->Item(i)->Width(), inlineShapes->Item(i)->Height(),
                        settings)) {
            inlineShapes->Item(i)->Delete();
        }
    }
}

}  // namespace inkveil
