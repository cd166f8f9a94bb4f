/*
 * Adds a WordArt watermark to a header and works out how large it may be. InsertTextWatermark
 * creates and formats the shape, reads its natural size, has TextWatermarkSize turn that into a
 * final size for the section, and then centres the shape on the margins and sends it behind the
 * text. The size calculation makes no automation calls and assumes that same centring, so the two
 * must change together.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "watermark/document_pass.h"

namespace inkveil {

namespace {

constexpr float kRotationHorizontal = 0.0f;
constexpr float kRotationDiagonal = 315.0f;

// WholePage gives 1 only for completeness: TextWatermarkSize fits that mode to the margins and
// does not divide.
double SizeDivisor(TextSize sizeMode) {
    switch (sizeMode) {
        case TextSize::Half:
            return 2.0;
        case TextSize::Quarter:
            return 4.0;
        case TextSize::WholePage:
            break;
    }
    return 1.0;
}

}  // namespace

// Example: a natural box four times as wide as high, at 315 degrees, has a rotated box of about
// 0.884 by 0.884 per point of width. With 451 by 698 points inside the margins, WholePage gives
// min(451, 698) / 0.884, about 510 points wide and 128 high.
WatermarkSize TextWatermarkSize(double naturalWidth, double naturalHeight, double rotation,
                                const SectionMetrics& metrics, TextSize sizeMode) {
    // Without a usable natural size the text is treated as square, which also avoids dividing by
    // zero.
    const double aspect =
        naturalWidth > 0 && naturalHeight > 0 ? naturalWidth / naturalHeight : 1.0;
    const double radians = rotation * std::numbers::pi / 180.0;
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    // The rotated box of a watermark one point wide.
    const double boxWidth = c + s / aspect;
    const double boxHeight = s + c / aspect;

    const double pageWidth = metrics.PageWidth;
    const double pageHeight = metrics.PageHeight;
    double marginWidth = pageWidth - metrics.LeftMargin - metrics.RightMargin;
    double marginHeight = pageHeight - metrics.TopMargin - metrics.BottomMargin;
    double centreX = metrics.LeftMargin + marginWidth / 2;
    double centreY = metrics.TopMargin + marginHeight / 2;
    // Margins that leave no room are ignored on that axis: the full page side and its middle are
    // used instead.
    if (marginWidth <= 0) {
        marginWidth = pageWidth;
        centreX = pageWidth / 2;
    }
    if (marginHeight <= 0) {
        marginHeight = pageHeight;
        centreY = pageHeight / 2;
    }

    double width = 0;
    if (sizeMode == TextSize::Half || sizeMode == TextSize::Quarter) {
        width = pageWidth / SizeDivisor(sizeMode);
    } else {
        width = std::min(marginWidth / boxWidth, marginHeight / boxHeight);
    }
    // Centred on the margins, the rotated box must stay on the paper.
    const double roomX = std::max(0.0, std::min(centreX, pageWidth - centreX));
    const double roomY = std::max(0.0, std::min(centreY, pageHeight - centreY));
    // Uneven margins shift the centre, so the nearer edge sets the limit: on a page 600 wide with
    // margins of 100 and 0 the centre is at 350, and the box may be at most 2 * 250 = 500 wide. A
    // centre off the page gives size 0.
    width = std::min({width, 2 * roomX / boxWidth, 2 * roomY / boxHeight});
    return {width, width / aspect};
}

std::string InsertTextWatermark(word::HeaderFooter& header, const SectionMetrics& metrics,
                                const JobSettings& settings) {
    const auto anchor = header.Range();
    const auto shape = header.Shapes()->AddTextEffect(word::msoTextEffect1, settings.WatermarkText,
                                                      settings.FontName, 1.0f, false, false, 0.0f,
                                                      0.0f, anchor.get());
    const std::string name = NewWatermarkName(kTextWatermarkName);
    shape->SetName(name);
    shape->TextEffect()->SetNormalizedHeight(false);
    shape->Line()->SetVisible(false);

    const auto fill = shape->Fill();
    fill->SetVisible(true);
    fill->Solid();
    std::int16_t r = 0;
    std::int16_t g = 0;
    std::int16_t b = 0;
    ColorToRGB(std::to_string(settings.TextColor), r, g, b);
    // Red goes into the lowest byte, as in TextColor.
    fill->ForeColor()->SetRGB(r + 256 * g + 65536 * b);
    fill->SetTransparency(settings.SemiTransparent ? 0.5f : 0.0f);

    const float rotation =
        settings.Layout == Layout::Horizontal ? kRotationHorizontal : kRotationDiagonal;
    shape->SetRotation(rotation);
    // With the aspect ratio locked, the width set last decides the final size.
    shape->SetLockAspectRatio(true);
    // Read before any size is set, because the calculation needs the proportions Word gave the
    // text.
    const double naturalWidth = shape->Width();
    const double naturalHeight = shape->Height();
    const WatermarkSize size =
        TextWatermarkSize(naturalWidth, naturalHeight, rotation, metrics, settings.SizeMode);
    shape->SetHeight(static_cast<float>(size.Height));
    shape->SetWidth(static_cast<float>(size.Width));

    const auto wrap = shape->WrapFormat();
    wrap->SetAllowOverlap(true);
    wrap->SetSide(word::wdWrapLargest);
    // This wrapping puts the shape in front of the text; the ZOrder call below moves it behind.
    wrap->SetType(word::wdWrapNone);
    shape->SetRelativeHorizontalPosition(word::wdRelativeHorizontalPositionMargin);
    shape->SetRelativeVerticalPosition(word::wdRelativeVerticalPositionMargin);
    // wdShapeCenter is a marker for centring, not a distance, and refers to the margins chosen
    // just above.
    shape->SetLeft(word::wdShapeCenter);
    shape->SetTop(word::wdShapeCenter);
    // Behind the text, as Word's own watermark.
    shape->ZOrder(word::msoSendBehindText);
    return name;
}

}  // namespace inkveil
