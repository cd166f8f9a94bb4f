/*
 * Quotes an argument in one pass, holding back each run of backslashes until what follows decides
 * how many to write.
 */
#include "platform/win32/command_line.h"

namespace inkveil::platform {

std::wstring QuoteCommandLineArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Two backslashes before a quote become five: two pairs, then the quote's own escape.
            quoted.append(2 * backslashes + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // Backslashes before the closing quote would escape it.
    quoted.append(2 * backslashes, L'\\');
    quoted += L'"';
    // An empty argument yields just the two quotes, so it keeps its place.
    return quoted;
}

}  // namespace inkveil::platform
