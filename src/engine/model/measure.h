// Numbers and lengths as the markup writes them, independent of the C locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace inkveil::engine {

// A WordprocessingML measure in points: twentieths of a point, or a number with a unit
// ("2.54cm", "72pt"). Nothing when the text is not a measure.
std::optional<double> ParseTwipsMeasure(std::string_view text);

// A CSS length of a VML style in points ("12pt", "1in", "20px"; a bare number is pixels).
std::optional<double> ParseCssLength(std::string_view text);

// Lengths beyond this many points (about 350 metres) are no page's or shape's.
inline constexpr double kMaxPoints = 1.0e6;

// Up to three decimals, without trailing zeros ("527.85", "315", "-0.5"). Throws
// EngineError for a value that is not finite or beyond kMaxPoints, which markup
// must never carry.
std::string FormatNumber(double value);

// The value of one property of a VML style ("width" of "width:10pt;height:5pt").
std::optional<std::string> StyleProperty(std::string_view style, std::string_view name);

}  // namespace inkveil::engine
