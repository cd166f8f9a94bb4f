/*
 * Turns lengths written in markup into points, and numbers back into short decimal text. Both
 * parsers split the text with NumberAndUnit and take the factor from UnitToPoints; they differ in
 * what a bare number means and in whether px counts. Reading and writing go through
 * std::from_chars and std::to_chars, which ignore the locale, so a decimal comma cannot slip in.
 * Text that is no length gives nothing, while a number unfit for markup throws.
 */
#include "engine/model/measure.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "engine/engine_error.h"
#include "engine/package/part_name.h"

namespace inkveil::engine {
namespace {

// The result is a view into the same characters, so it must not outlive them.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The number at the start of text and the unit after it.
std::optional<std::pair<double, std::string>> NumberAndUnit(std::string_view text) {
    text = Trimmed(text);
    // std::from_chars takes a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // True both when no number stands there and when it does not fit a double.
    if (error != std::errc())
        return std::nullopt;
    // " 2.54 CM" gives 2.54 and "cm"; a bare number gives an empty unit.
    return std::make_pair(
        value, ToLowerAscii(Trimmed(text.substr(static_cast<std::size_t>(end - text.data())))));
}

// What one unit is in points; the unit must be in lower case already. 2.54 times the factor of
// "cm" is 72.
std::optional<double> UnitToPoints(const std::string& unit) {
    if (unit == "pt")
        return 1.0;
    if (unit == "in")
        return 72.0;
    if (unit == "cm")
        return 72.0 / 2.54;
    if (unit == "mm")
        return 72.0 / 25.4;
    if (unit == "pc" || unit == "pi")
        return 12.0;
    if (unit == "px")
        return 0.75;
    return std::nullopt;
}

}  // namespace

std::optional<double> ParseTwipsMeasure(std::string_view text) {
    // Mostly whole twips: digits alone (up to fifteen, which a double holds exactly) are read as
    // such, with the same value as read below.
    if (!text.empty() && text.size() <= 15) {
        std::uint64_t whole = 0;
        bool digits = true;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
        }
        // "1440" ends here as 72 points; "-20" and "1in" stop at a character that is no digit and
        // are read below.
        if (digits)
            return static_cast<double>(whole) / 20.0;
    }
    const auto parsed = NumberAndUnit(text);
    if (!parsed)
        return std::nullopt;
    if (parsed->second.empty())
        return parsed->first / 20.0;
    const auto factor = UnitToPoints(parsed->second);
    // px is known to UnitToPoints but belongs to CSS lengths only, so it is refused here.
    if (!factor || parsed->second == "px")
        return std::nullopt;
    return parsed->first * *factor;
}

// "20px" and "20" both give 15 points; an unknown unit such as "em" gives nothing.
std::optional<double> ParseCssLength(std::string_view text) {
    const auto parsed = NumberAndUnit(text);
    if (!parsed)
        return std::nullopt;
    if (parsed->second.empty())
        return parsed->first * 0.75;
    const auto factor = UnitToPoints(parsed->second);
    if (!factor)
        return std::nullopt;
    return parsed->first * *factor;
}

std::string FormatNumber(double value) {
    if (!std::isfinite(value) || std::abs(value) > kMaxPoints) {
        throw EngineError("图形的尺寸或位置数值异常（" + std::to_string(value) +
                          "），无法写入文档，文档未保存。");
    }
    // Rounding first lets -0.0002 become a negative zero, which equals 0 and is then replaced, so
    // "-0" is never written. After the check above the text is at most "-1000000.000", well within
    // the buffer.
    const double rounded = std::round(value * 1000.0) / 1000.0;
    char buffer[64];
    const auto [end, error] = std::to_chars(
        buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded, std::chars_format::fixed, 3);
    std::string text(buffer, end);
    // Zeros are taken off only behind a decimal point: "315.000" becomes "315." and then "315",
    // but the zeros of 100 stay.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

// The first declaration of the name wins, whatever its case. In "width:10pt; Height : 5pt" the
// height is "5pt". The value runs from the first colon to the next semicolon, so it may hold
// further colons.
std::optional<std::string> StyleProperty(std::string_view style, std::string_view name) {
    std::size_t start = 0;
    while (start < style.size()) {
        auto end = style.find(';', start);
        if (end == std::string_view::npos)
            end = style.size();
        const std::string_view declaration = style.substr(start, end - start);
        const auto colon = declaration.find(':');
        if (colon != std::string_view::npos &&
            EqualsIgnoringAsciiCase(Trimmed(declaration.substr(0, colon)), name)) {
            return std::string(Trimmed(declaration.substr(colon + 1)));
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace inkveil::engine
