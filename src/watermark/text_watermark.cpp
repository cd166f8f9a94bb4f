#include <string>

#include "watermark/document_pass.h"

namespace inkveil {

namespace {

constexpr float kRotationHorizontal = 0.0f;
constexpr float kRotationDiagonal = 315.0f;

double SizeDivisor(int sizeMode) {
    switch (sizeMode) {
        case 1:
            return 2.0;
        case 2:
            return 4.0;
        default:
            return 1.0;
    }
}

}  // namespace

void InsertTextWatermark(word::Selection& selection, const SectionMetrics& metrics,
                         const JobSettings& settings) {
    const double divisor = SizeDivisor(settings.SizeMode);
    const double targetHeight = metrics.PageHeight / divisor;
    const double targetWidth = metrics.PageWidth / divisor;

    const auto shape = selection.HeaderFooter()->Shapes()->AddTextEffect(
        word::msoTextEffect1, settings.WatermarkText, settings.FontName, 1.0f, false, false, 0.0f,
        0.0f);
    shape->Select();
    shape->TextEffect()->SetNormalizedHeight(false);
    shape->Line()->SetVisible(false);

    const auto fill = shape->Fill();
    fill->SetVisible(true);
    fill->Solid();
    std::int16_t r = 0;
    std::int16_t g = 0;
    std::int16_t b = 0;
    ColorToRGB(std::to_string(settings.TextColor), r, g, b);
    fill->ForeColor()->SetRGB(r + 256 * g + 65536 * b);
    fill->SetTransparency(settings.SemiTransparent ? 0.5f : 0.0f);

    shape->SetRotation(settings.Layout == Layout::Horizontal ? kRotationHorizontal
                                                             : kRotationDiagonal);
    // With the aspect ratio locked, the width set last decides the final size.
    shape->SetLockAspectRatio(true);
    shape->SetHeight(static_cast<float>(targetHeight));
    shape->SetWidth(static_cast<float>(targetWidth));

    const auto range = selection.ShapeRange();
    const auto wrap = range->WrapFormat();
    wrap->SetAllowOverlap(true);
    wrap->SetSide(word::wdWrapLargest);
    wrap->SetType(word::wdWrapNone);
    range->SetRelativeHorizontalPosition(word::wdRelativeHorizontalPositionMargin);
    range->SetRelativeVerticalPosition(word::wdRelativeVerticalPositionMargin);
    range->SetLeft(word::wdShapeCenter);
    range->SetTop(word::wdShapeCenter);
}

}  // namespace inkveil
