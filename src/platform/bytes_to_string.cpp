#include <cstdint>
#include <span>
#include <string>

#include "platform/paths.h"

namespace inkveil::platform {

namespace {

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string BytesToString(std::span<const std::uint8_t> field) {
    std::u16string units;
    for (std::size_t offset = 0; offset + 1 < field.size(); offset += 2) {
        if (field[offset] == 0 && field[offset + 1] == 0) {
            break;
        }
        units += static_cast<char16_t>(field[offset] | (field[offset + 1] << 8));
    }
    std::string name;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        const bool highSurrogate = cp >= 0xD800 && cp <= 0xDBFF;
        if (highSurrogate && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate cannot be written as UTF-8
        }
        AppendUtf8(name, cp);
    }
    return name;
}

}  // namespace inkveil::platform
