// Window geometry is designed in twips: 15 twips make a pixel at 96 dots per inch.
#pragma once

#include <QRect>
#include <cmath>

namespace inkveil::app {

inline constexpr int kTwipsPerPixel = 15;

inline int TwipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

inline double PixelsToTwips(int pixels) {
    return static_cast<double>(pixels) * kTwipsPerPixel;
}

// left, top, width, height in twips, relative to the container.
inline QRect TwipsRect(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

}  // namespace inkveil::app
