#include <charconv>
#include <cstdint>
#include <string>

#include "watermark/document_pass.h"

namespace inkveil {

void ColorToRGB(const std::string& color, std::int16_t& r, std::int16_t& g, std::int16_t& b) {
    const auto first = color.find_first_not_of(' ');
    const auto last = color.find_last_not_of(' ');
    std::int64_t value = 0;
    bool parsed = false;
    if (first != std::string::npos) {
        const char* begin = color.data() + first;
        const char* end = color.data() + last + 1;
        if (*begin == '+') {
            ++begin;
        }
        const auto result = std::from_chars(begin, end, value);
        parsed = result.ec == std::errc{} && result.ptr == end;
    }
    if (!parsed) {
        r = g = b = -1;
        return;
    }
    // The last six hexadecimal digits of the value, in two's complement for a negative one,
    // read as BBGGRR: a colour value holds red in its lowest byte (as the saved "TextColor" and
    // the word processor's colours do), so saved colours come back as the same colour.
    const auto bits = static_cast<std::uint64_t>(value);
    r = static_cast<std::int16_t>(bits & 0xFF);
    g = static_cast<std::int16_t>((bits >> 8) & 0xFF);
    b = static_cast<std::int16_t>((bits >> 16) & 0xFF);
}

}  // namespace inkveil
