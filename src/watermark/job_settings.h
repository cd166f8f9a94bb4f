// The values a run takes from the window (or the command line) when it starts.
#pragma once

#include <cstdint>
#include <string>

#include "watermark/picture_scale.h"

namespace inkveil {

enum class Operation {
    None,  // no operation chosen yet
    AddTextWatermark,
    AddPictureWatermark,
    RemoveWatermarks,
    DeletePicturesBySize,
};

enum class Layout { Horizontal, Diagonal };

// The text watermark's size, in the order of the window's size list (its position is the saved
// "CmbSize"): the largest that fits the margins, half or a quarter of the page's width.
enum class TextSize { WholePage = 0, Half = 1, Quarter = 2 };

// The reference to the system button-face colour: what the colour swatch holds until the
// user picks a colour.
inline constexpr std::uint32_t kButtonFaceColor = 0x8000000Fu;

// The custom scale a run accepts, in percent.
inline constexpr int kMinScalePercent = 1;
inline constexpr int kMaxScalePercent = 10000;

// The watermark colour until the user picks one: silver.
inline constexpr std::uint32_t kDefaultTextColor = 0xC0C0C0u;

struct JobSettings {
    inkveil::Operation Operation = inkveil::Operation::None;

    // Text watermark.
    std::string WatermarkText = "公司绝密";
    std::string FontName = "宋体";
    inkveil::TextSize SizeMode = inkveil::TextSize::WholePage;
    std::uint32_t TextColor = kDefaultTextColor;  // red in the lowest byte
    bool SemiTransparent = true;
    inkveil::Layout Layout = inkveil::Layout::Diagonal;

    // Picture watermark.
    std::string PicturePath;
    int ScaleChoice = kScaleAuto;  // position in kPictureScales; -1 when nothing is chosen
    std::string ScalePercent;      // text; converted to a whole number when used
    bool Washout = true;

    // Both watermarks: take away the watermarks of each header that receives the new one.
    bool ReplaceWatermarks = false;

    // Removal.
    bool ClearPictures = false;
    bool ClearTextEffects = false;
    // Every shape of the headers and footers goes, not only the watermarks.
    bool ClearAllHeaderShapes = false;

    // Deletion by size, in centimetres.
    float DeleteWidthCm = 0.0f;
    float DeleteHeightCm = 0.0f;

    // Processing log: failures are always logged (the window's switch cannot be cleared).
    std::string LogPath;
};

}  // namespace inkveil
