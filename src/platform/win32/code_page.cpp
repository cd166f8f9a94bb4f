/*
 * Converts UTF-8 to the system's ANSI code page by way of UTF-16, or returns it untouched when
 * that page is UTF-8 itself. Empty text and a failed conversion both give an empty string.
 */
#include "platform/code_page.h"

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace inkveil::platform {

std::string ToSystemCodePage(const std::string& utf8) {
    const unsigned codePage = ::GetACP();
    if (codePage == CP_UTF8) {
        return utf8;
    }
    const std::wstring wide = ToWide(utf8);
    if (wide.empty()) {
        return {};
    }
    // No best-fit mapping: a character the code page lacks is written as "?", not as a
    // look-alike.
    const int length = static_cast<int>(wide.size());
    // The first call only measures. The explicit length leaves out the terminator, so none is
    // counted or written.
    const int bytes = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                            nullptr, 0, "?", nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string converted(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, converted.data(),
                          bytes, "?", nullptr);
    return converted;
}

}  // namespace inkveil::platform
