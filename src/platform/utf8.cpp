/*
 * Converts between code points, UTF-8, UTF-16 and paths. AppendUtf8 is the encoder that
 * Utf8FromUtf16 feeds one character at a time, while DecodeUtf8 goes the other way and checks each
 * sequence before accepting it. Bad input never fails: it turns into U+FFFD.
 */
#include "platform/utf8.h"

namespace inkveil::platform {

namespace {

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// The length of the sequence lead begins, 0 when it begins none.
int SequenceLength(unsigned char lead) {
    // The shifts compare the marker bits: 0xC3 >> 5 is 6, so two bytes. A continuation byte such
    // as 0x80 matches none and gives 0; 0xF5 gives 4 and is refused later by its value.
    if (lead < 0x80)
        return 1;
    if (lead >> 5 == 6)
        return 2;
    if (lead >> 4 == 14)
        return 3;
    if (lead >> 3 == 30)
        return 4;
    return 0;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    // Replaced before the length is chosen, so that U+FFFD takes the three-byte branch.
    if (IsSurrogate(c) || c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC: its top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u32string DecodeUtf8(std::string_view utf8) {
    // The smallest value each length may carry, indexed by length. C0 80 decodes to 0, below 0x80,
    // and so is refused as overlong.
    static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    std::u32string text;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = SequenceLength(lead);
        // Checked before the loop, which would otherwise read past the end.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= utf8.size();
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            valid = IsUtf8Continuation(static_cast<char>(next));
            c = (c << 6) | (next & 0x3F);
        }
        valid = valid && c >= kMinimum[length] && c <= 0x10FFFF && !IsSurrogate(c);
        text.push_back(valid ? c : U'\uFFFD');
        i += valid ? static_cast<std::size_t>(length) : 1;
    }
    return text;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, and ++i skips the low half. A lone
        // surrogate goes on to AppendUtf8 as it is.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    // A char8_t string makes the path read the text as UTF-8 rather than in the narrow encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace inkveil::platform
