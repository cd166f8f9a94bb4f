/*
 * Converts text between UTF-8 and UTF-16 with two Windows calls each way: the first measures, the
 * second fills a string of that size. Empty input and failed conversions both give an empty
 * string.
 */
#include "platform/win32/wide_text.h"

#include <limits>

#include "platform/win32/windows_api.h"

namespace inkveil::platform {

namespace {

// The Windows calls take an int length; a longer text is cut at the largest int.
int LengthAsInt(std::size_t length) {
    return length > static_cast<std::size_t>(std::numeric_limits<int>::max())
               ? std::numeric_limits<int>::max()
               : static_cast<int>(length);
}

}  // namespace

std::wstring ToWide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int length = LengthAsInt(utf8.size());
    // With an explicit length no terminating null is expected or counted, so the result has
    // exactly this size.
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (units <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), units);
    return wide;
}

std::string FromWide(std::wstring_view utf16) {
    if (utf16.empty()) {
        return {};
    }
    const int length = LengthAsInt(utf16.size());
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

}  // namespace inkveil::platform
