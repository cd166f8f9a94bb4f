// Turning the number texts of the job into numbers, as the word processor's scripting runtime
// does: plain decimal notation, with blanks around it allowed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace inkveil {

// The value of a decimal number text, or nothing when the text is not one.
std::optional<double> ParseDecimal(const std::string& text);

// A whole number in 16 bits, a fractional part rounded to the nearest whole number with halves
// going to the even neighbour. Throws word::AutomationError ("类型不匹配" for a text that is
// not a number, "溢出" for one outside -32768 to 32767).
std::int16_t ToWholeNumber(const std::string& text);

// A single-precision number; nothing when the text is not a number or beyond its range.
std::optional<float> ToSingle(const std::string& text);

}  // namespace inkveil
