// The text form of the files the text measure keeps between runs: records of tab-separated
// fields, one a line, closed by a checksum line.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace inkveil::engine::kept {

// FNV-1a over 64-bit words (the length mixed in, the bits folded down after each word): finds a
// file cut short or changed by other hands, at a fraction of a byte-wise hash's time.
std::uint64_t Checksum(std::string_view bytes);

// A field: control characters, DEL and '%' written as %XX, so that tabs and line ends part
// the fields and records.
std::string Escaped(std::string_view text);
// Nothing when an escape is cut short or no hexadecimal number.
std::optional<std::string> Unescaped(std::string_view field);

std::vector<std::string_view> Split(std::string_view line, char separator);

template <typename T>
bool Parse(std::string_view text, T& value, int base = 10) {
    if constexpr (std::is_integral_v<T>) {
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), value, base);
        return error == std::errc() && end == text.data() + text.size();
    } else {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    }
}

// bytes closed by the line "end", tab, the checksum of bytes in 16 hexadecimal digits.
std::string Sealed(std::string bytes);
// What Sealed sealed (up to and including the line before "end"); nothing when the last line
// is not the checksum of everything before it.
std::optional<std::string_view> Unsealed(std::string_view bytes);

}  // namespace inkveil::engine::kept
