#include <exception>
#include <optional>

#include "watermark/document_pass.h"
#include "watermark/number_text.h"

namespace inkveil {

namespace {

constexpr float kWashoutBrightness = 0.85f;
constexpr float kWashoutContrast = 0.15f;
constexpr float kPlainBrightness = 0.5f;
constexpr float kPlainContrast = 0.5f;

// The scale factor of the entries that scale the picture; nothing for the others.
std::optional<float> ScaleFactor(const JobSettings& settings) {
    const PictureScale* scale = ScaleAt(settings.ScaleChoice);
    if (scale == nullptr) {
        return std::nullopt;
    }
    switch (scale->Kind) {
        case ScaleKind::Factor:
            return scale->Factor;
        case ScaleKind::Custom:
            return static_cast<float>(ToWholeNumber(settings.ScalePercent) / 100.0);
        case ScaleKind::FreeArea:
        case ScaleKind::Page:
            break;
    }
    return std::nullopt;
}

void FormatPicture(word::Shape& range, const SectionMetrics& metrics, const JobSettings& settings) {
    const auto picture = range.PictureFormat();
    picture->SetBrightness(settings.Washout ? kWashoutBrightness : kPlainBrightness);
    picture->SetContrast(settings.Washout ? kWashoutContrast : kPlainContrast);

    // With the aspect ratio locked, the side set last decides the final size.
    range.SetLockAspectRatio(true);
    if (settings.ScaleChoice == kScaleAuto) {
        range.SetHeight(static_cast<float>(metrics.FreeHeight));
        range.SetWidth(static_cast<float>(metrics.FreeWidth));
    }

    const auto wrap = range.WrapFormat();
    wrap->SetAllowOverlap(true);
    wrap->SetSide(word::wdWrapLargest);
    wrap->SetType(word::wdWrapNone);
    range.SetRelativeHorizontalPosition(word::wdRelativeHorizontalPositionMargin);
    range.SetRelativeVerticalPosition(word::wdRelativeVerticalPositionMargin);

    if (settings.ScaleChoice == kScalePageSize) {
        range.SetWidth(static_cast<float>(metrics.PageWidth));
        range.SetHeight(static_cast<float>(metrics.PageHeight));
    } else if (const auto factor = ScaleFactor(settings)) {
        range.ScaleWidth(*factor, true, word::msoScaleFromTopLeft);
        range.ScaleHeight(*factor, true, word::msoScaleFromTopLeft);
    }

    // Centred on the margins at its final size, behind the text.
    range.SetLeft(word::wdShapeCenter);
    range.SetTop(word::wdShapeCenter);
    range.ZOrder(word::msoSendBehindText);
}

}  // namespace

WatermarkSize PictureWatermarkSize(double naturalWidth, double naturalHeight,
                                   const SectionMetrics& metrics, const JobSettings& settings) {
    if (naturalWidth <= 0 || naturalHeight <= 0) {
        return {};
    }
    const double aspect = naturalWidth / naturalHeight;
    // The sides FormatPicture sets, in its order, with the aspect ratio locked: the side set
    // last decides.
    if (settings.ScaleChoice == kScaleAuto) {
        return {metrics.FreeWidth, metrics.FreeWidth / aspect};
    }
    if (settings.ScaleChoice == kScalePageSize) {
        return {metrics.PageHeight * aspect, metrics.PageHeight};
    }
    std::optional<float> factor;
    try {
        factor = ScaleFactor(settings);
    } catch (const std::exception&) {
        // A percent the run refuses: shown at its natural size.
    }
    const double f = factor.value_or(1.0f);
    return {naturalWidth * f, naturalHeight * f};
}

std::string InsertPictureWatermark(word::HeaderFooter& header, const SectionMetrics& metrics,
                                   const JobSettings& settings) {
    const auto anchor = header.Range();
    const auto shape = header.Shapes()->AddPicture(settings.PicturePath, false, true, anchor.get());
    const std::string name = NewWatermarkName(kPictureWatermarkName);
    shape->SetName(name);
    FormatPicture(*shape, metrics, settings);
    return name;
}

}  // namespace inkveil
