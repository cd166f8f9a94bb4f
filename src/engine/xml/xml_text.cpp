/*
 * Filters text one decoded code point at a time, encoding again those that pass.
 */
#include "engine/xml/xml_text.h"

namespace inkveil::engine {
namespace {

bool IsXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

std::string XmlSafeText(const std::string& utf8) {
    std::string out;
    // Only a starting size: a malformed byte grows to the three bytes of U+FFFD.
    out.reserve(utf8.size());
    for (char32_t c : DecodeUtf8(utf8)) {
        if (IsXmlCharacter(c))
            platform::AppendUtf8(out, c);
    }
    return out;
}

}  // namespace inkveil::engine
