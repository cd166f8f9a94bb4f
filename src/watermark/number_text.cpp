#include "watermark/number_text.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <limits>

#include "watermark/word.h"

namespace inkveil {

std::optional<double> ParseDecimal(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const auto last = text.find_last_not_of(' ');
    std::string_view number(text.data() + first, last - first + 1);
    bool negative = false;
    if (number.front() == '+' || number.front() == '-') {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    bool sawDigit = false;
    int points = 0;
    for (const char c : number) {
        if (c >= '0' && c <= '9') {
            sawDigit = true;
        } else if (c == '.') {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    if (!sawDigit || points > 1) {
        return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc{} || result.ptr != number.data() + number.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::int16_t ToWholeNumber(const std::string& text) {
    const auto value = ParseDecimal(text);
    if (!value) {
        throw word::AutomationError("类型不匹配");
    }
    // Round half to even, whatever rounding mode the process was left in.
    const int savedMode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double whole = std::nearbyint(*value);
    std::fesetround(savedMode);
    if (whole < std::numeric_limits<std::int16_t>::min() ||
        whole > std::numeric_limits<std::int16_t>::max()) {
        throw word::AutomationError("溢出");
    }
    return static_cast<std::int16_t>(whole);
}

std::optional<float> ToSingle(const std::string& text) {
    const auto value = ParseDecimal(text);
    if (!value || std::fabs(*value) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(*value);
}

}  // namespace inkveil
