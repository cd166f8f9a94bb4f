#include <cmath>

#include "watermark/document_pass.h"

namespace inkveil {

namespace {

// Centimetres per point: this decimal exactly, not the quotient 2.54 / 72. Kept so that the
// sizes users have always typed pick the same pictures as before, also at the tolerance's edge.
constexpr double PointToCmFactor = 0.03527778;
// A difference must be below this many centimetres to count as equal: a little over half a
// hundredth, because users type the size Word shows, rounded to hundredths of a centimetre.
constexpr double SizeTolerance = 0.006;

bool MatchesSize(float widthPt, float heightPt, const JobSettings& settings) {
    return std::fabs(widthPt * PointToCmFactor - settings.DeleteWidthCm) < SizeTolerance &&
           std::fabs(heightPt * PointToCmFactor - settings.DeleteHeightCm) < SizeTolerance;
}

// Runs from the last item down, fetching each item afresh for every call, so that a deletion
// never moves an item still to be visited. Width is read before height.
template <typename Collection>
void DeleteMatches(Collection& shapes, int pictureType, const JobSettings& settings) {
    for (int i = shapes.Count(); i >= 1; --i) {
        if (shapes.Item(i)->Type() != pictureType) {
            continue;
        }
        const float width = shapes.Item(i)->Width();
        const float height = shapes.Item(i)->Height();
        if (MatchesSize(width, height, settings)) {
            shapes.Item(i)->Delete();
        }
    }
}

}  // namespace

void DeletePicturesBySize(word::Document& document, const JobSettings& settings) {
    DeleteMatches(*document.Shapes(), word::msoPicture, settings);
    DeleteMatches(*document.InlineShapes(), word::wdInlineShapePicture, settings);
}

}  // namespace inkveil
