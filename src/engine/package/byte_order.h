// Words read and written with their first byte lowest, as zip and deflate store them, on a
// processor of either byte order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace inkveil::engine {

inline std::uint64_t LoadLittle64(const void* at) {
    std::uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, at, 8);
    } else {
        const auto* bytes = static_cast<const unsigned char*>(at);
        for (int i = 0; i < 8; ++i)
            value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    }
    return value;
}

// Writes the low bytes of value, sizeof(Word) of them.
template <typename Word>
void StoreLittle(char* out, Word value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &value, sizeof value);
    } else {
        for (std::size_t i = 0; i < sizeof value; ++i)
            out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

}  // namespace inkveil::engine
