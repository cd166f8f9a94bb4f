/*
 * Turns records into checked text and back: Escaped keeps tabs and line ends out of the fields,
 * and Sealed closes the whole with a checksum that Unsealed demands before it hands the content
 * on. A reader has to call Split before Unescaped, since an unescaped field may hold separators
 * itself.
 */
#include "engine/text/kept_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace inkveil::engine::kept {

std::uint64_t Checksum(std::string_view bytes) {
    constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    std::uint64_t hash = 0xcbf29ce484222325ULL ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;  // in the machine's byte order: the checksum is of this machine's
        std::memcpy(&word, bytes.data() + i, 8);
        hash = (hash ^ word) * kPrime;
        hash ^= hash >> 29;
    }
    // The last zero to seven bytes go in singly: 19 bytes are two words and three bytes.
    for (; i < bytes.size(); ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * kPrime;
    return hash ^ (hash >> 32);
}

std::string Escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto plain = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte != 0x7F && c != '%';
    };
    if (std::all_of(text.begin(), text.end(), plain))
        return std::string(text);  // most fields: paths, states, names
    std::string out;
    for (const char c : text) {
        if (!plain(c)) {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            // A tab, byte 9, becomes %09: the high four bits choose the first digit, the low four
            // the second.
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> Unescaped(std::string_view field) {
    if (field.find('%') == std::string_view::npos)
        return std::string(field);
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        unsigned value = 0;
        // Both digits must lie inside the field: "%4" is refused at i = 0, as 0 + 2 reaches its
        // size of 2.
        if (i + 2 >= field.size() || !Parse(field.substr(i + 1, 2), value, 16))
            return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

std::vector<std::string_view> Split(std::string_view line, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(separator, start);
        // Empty parts are kept and an empty line gives one part, so callers may read the first
        // part unasked.
        parts.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// bytes must end with a line end, or Unsealed finds no "\nend\t".
std::string Sealed(std::string bytes) {
    char checksum[17];
    std::snprintf(checksum, sizeof checksum, "%016llx",
                  static_cast<unsigned long long>(Checksum(bytes)));
    bytes += std::string("end\t") + checksum + '\n';
    return bytes;
}

std::optional<std::string_view> Unsealed(std::string_view bytes) {
    const std::size_t last = bytes.rfind("\nend\t");
    // The final line end also guarantees last + 6 bytes, so the length computed below cannot wrap.
    if (last == std::string_view::npos || bytes.back() != '\n')
        return std::nullopt;
    std::uint64_t checksum = 0;
    if (!Parse(bytes.substr(last + 5, bytes.size() - last - 6), checksum, 16) ||
        checksum != Checksum(bytes.substr(0, last + 1)))
        return std::nullopt;
    return bytes.substr(0, last + 1);
}

}  // namespace inkveil::engine::kept
