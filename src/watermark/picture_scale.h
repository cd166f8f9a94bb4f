// The picture watermark's scales: the window's scale list and the command line's --scale, in the
// list's order. A scale's position is what a run holds (JobSettings::ScaleChoice) and what the
// settings save ("CmbScale"), so an entry put before others moves their saved positions.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace inkveil {

enum class ScaleKind {
    FreeArea,  // fitted to the margins
    Page,      // the whole page
    Factor,    // the picture's own size times Factor
    Custom,    // the picture's own size times the percent typed beside the list
};

struct PictureScale {
    std::string_view Caption;  // the list's entry
    std::string_view Option;   // the command line's --scale word
    ScaleKind Kind;
    float Factor = 0.0f;  // for ScaleKind::Factor
};

inline constexpr std::array kPictureScales{
    PictureScale{"自动", "auto", ScaleKind::FreeArea},
    PictureScale{"页面大小", "page", ScaleKind::Page},
    PictureScale{"500%", "500%", ScaleKind::Factor, 5.0f},
    PictureScale{"200%", "200%", ScaleKind::Factor, 2.0f},
    PictureScale{"150%", "150%", ScaleKind::Factor, 1.5f},
    PictureScale{"100%", "100%", ScaleKind::Factor, 1.0f},
    PictureScale{"50%", "50%", ScaleKind::Factor, 0.5f},
    PictureScale{"自定义", "", ScaleKind::Custom},
};

// The position of the first scale of a kind.
constexpr int ScaleIndexOf(ScaleKind kind) {
    for (std::size_t i = 0; i < kPictureScales.size(); ++i) {
        if (kPictureScales[i].Kind == kind) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

inline constexpr int kScaleAuto = ScaleIndexOf(ScaleKind::FreeArea);
inline constexpr int kScalePageSize = ScaleIndexOf(ScaleKind::Page);
inline constexpr int kScaleCustom = ScaleIndexOf(ScaleKind::Custom);

// The scale at a position of the list; nothing outside it (no scale chosen: -1).
constexpr const PictureScale* ScaleAt(int index) {
    return index >= 0 && static_cast<std::size_t>(index) < kPictureScales.size()
               ? &kPictureScales[static_cast<std::size_t>(index)]
               : nullptr;
}

// Whether a list entry's text is the custom scale's. The checks before a run go by the entry's
// text and the run by its position, as they always have; the two agree for every entry.
constexpr bool IsCustomScaleCaption(std::string_view caption) {
    return caption == kPictureScales[static_cast<std::size_t>(kScaleCustom)].Caption;
}

}  // namespace inkveil
