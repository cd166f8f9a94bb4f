// UTF-8, the text encoding used everywhere inside: code points to and from it, UTF-16 from the
// system and the fonts, and file-system paths, whatever the system's narrow encoding is.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace inkveil::platform {

// Appends c as UTF-8; a surrogate or a value above U+10FFFF, which UTF-8 cannot carry, as U+FFFD.
void AppendUtf8(std::string& out, char32_t c);

// Whether the byte continues a character rather than beginning one: text is cut only before a
// byte that does not.
constexpr bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The code points of utf8; each byte that does not begin a well-formed sequence (overlong, a
// surrogate, above U+10FFFF, cut short) becomes one U+FFFD and decoding goes on after it.
std::u32string DecodeUtf8(std::string_view utf8);

// UTF-16 as UTF-8: a high and a low surrogate make one character, a lone one becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view utf16);

// The path named by the UTF-8 text, and back. On POSIX the bytes stay as they are, even where
// they are not UTF-8 (a name written in another encoding still opens); on Windows they are
// converted to and from UTF-16.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace inkveil::platform
