#include "platform/paths.h"

#include <cstdint>
#include <span>
#include <string>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace inkveil::platform {

std::string FindFileName(const std::string& pattern) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(ToWide(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return {};
    }
    ::FindClose(search);
    static_assert(sizeof(found.cFileName) == 520);
    const std::string name = BytesToString(
        std::span(reinterpret_cast<const std::uint8_t*>(found.cFileName), sizeof(found.cFileName)));
    return name == "." || name == ".." ? std::string() : name;
}

bool FileExists(const std::string& path) {
    return ::GetFileAttributesW(ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ApplicationFolder() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return ".";
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);  // truncated: try again with room for a longer path
    }
    const auto separator = buffer.find_last_of(L"\\/");
    return separator == std::wstring::npos ? "." : FromWide(buffer.substr(0, separator));
}

}  // namespace inkveil::platform
