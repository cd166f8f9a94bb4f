/*
 * Decodes a field of little-endian UTF-16 to UTF-8, stopping at the first zero unit or the field's
 * end; an odd last byte is ignored.
 */
#include <cstdint>
#include <span>
#include <string>

#include "platform/paths.h"
#include "platform/utf8.h"

namespace inkveil::platform {

std::string BytesToString(std::span<const std::uint8_t> field) {
    std::u16string units;
    for (std::size_t offset = 0; offset + 1 < field.size(); offset += 2) {
        if (field[offset] == 0 && field[offset + 1] == 0) {
            break;
        }
        // Low byte first: 0x2D 0x4E gives 0x4E2D.
        units += static_cast<char16_t>(field[offset] | (field[offset + 1] << 8));
    }
    return Utf8FromUtf16(units);
}

}  // namespace inkveil::platform
