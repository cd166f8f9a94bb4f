#include "watermark/number_text.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <limits>

#include "watermark/word.h"

namespace inkveil {

namespace {

bool IsDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Adds one to a string of decimal digits; true when it carried out of the first digit.
bool Increment(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    return true;
}

}  // namespace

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
    // Round half to even, whatever rounding mode the process was left in: the automation's own
    // conversion rounds so, and a percent such as 12.5 must give the same size as it always has.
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

std::string ApplyTwoDecimalRule(const std::string& text) {
    const auto point = text.find('.');
    if (point == std::string::npos || text.size() - point - 1 < 3) {
        return text;
    }
    std::string whole = text.substr(0, point);
    const std::string decimals = text.substr(point + 1);
    if (!IsDigits(whole) || !IsDigits(decimals)) {
        return text;  // several points: not a number to round
    }
    // Round to hundredths on the digits themselves, so no binary fraction creeps in.
    std::string kept = whole + decimals.substr(0, 2);
    if (decimals[2] >= '5' && Increment(kept)) {
        kept.insert(kept.begin(), '1');
    }
    whole = kept.substr(0, kept.size() - 2);
    std::string hundredths = kept.substr(kept.size() - 2);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    hundredths.erase(hundredths.find_last_not_of('0') + 1);
    const std::string formatted = whole + "." + hundredths;
    return formatted.front() == '.' ? "0" + formatted : formatted;
}

}  // namespace inkveil
