/*
 * Looks up files, compares their first bytes and works out full paths, taking and returning UTF-8
 * while asking Windows in UTF-16. Failures show in the return value, such as an empty string,
 * false or the path as given.
 */
#include "platform/paths.h"
#include "platform/utf8.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace inkveil::platform {

// Gives the bare name of the first match only, without its folder; a pattern that matches nothing
// gives an empty string.
std::string FindFileName(const std::string& pattern) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(ToWide(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return {};
    }
    ::FindClose(search);
    // 260 units of two bytes each: the whole array is passed on as bytes, including what follows
    // the name's terminating null.
    static_assert(sizeof(found.cFileName) == 520);
    const std::string name = BytesToString(
        std::span(reinterpret_cast<const std::uint8_t*>(found.cFileName), sizeof(found.cFileName)));
    return name == "." || name == ".." ? std::string() : name;
}

bool FileExists(const std::string& path) {
    return ::GetFileAttributesW(ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool FileStartsWith(const std::string& path, std::string_view bytes) {
    const HANDLE file = ::CreateFileW(ToWide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::string head(bytes.size(), '\0');
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so it goes on until the head is full; zero
    // bytes means the file is shorter than that.
    while (got < head.size()) {
        DWORD read = 0;
        if (!::ReadFile(file, head.data() + got, static_cast<DWORD>(head.size() - got), &read,
                        nullptr) ||
            read == 0) {
            break;
        }
        got += read;
    }
    ::CloseHandle(file);
    return got == bytes.size() && head == bytes;
}

PathLook LookAtPath(const std::string& path, std::string_view bytes) {
    PathLook look;
    look.Status = std::filesystem::status(PathFromUtf8(path), look.Error);
    // The file is opened only when there are bytes to compare and the status shows a regular file,
    // so folders and devices are never read.
    look.StartsWith = !bytes.empty() && !look.Error &&
                      std::filesystem::is_regular_file(look.Status) && FileStartsWith(path, bytes);
    return look;
}

std::string RealPath(const std::string& path) {
    const std::wstring wide = ToWide(path);
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    // The first call counts the terminating null, the second does not: C:\a gives 5, then 4. A
    // second result of at least the first means the path did not fit.
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) {
        return path;
    }
    full.resize(written);
    return FromWide(full);
}

std::optional<std::string> PathLengthProblem(const std::string& path) {
    const std::wstring wide = ToWide(path);
    // MAX_PATH is 260 and includes the terminating null, so 259 characters pass and 260 do not.
    if (wide.size() >= MAX_PATH) {
        return "路径过长（" + std::to_string(wide.size()) + " 个字符，系统上限为 " +
               std::to_string(MAX_PATH - 1) + " 个字符），无法处理。";
    }
    std::size_t start = 0;
    while (start <= wide.size()) {
        auto end = wide.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) {
            end = wide.size();
        }
        if (end - start > 255) {
            return "路径中的名称过长（" + std::to_string(end - start) +
                   " 个字符，系统上限为 255 个字符），无法处理：" +
                   FromWide(wide.substr(start, end - start));
        }
        // Steps over the separator. After the last name end is the path's size, so start passes it
        // and the loop ends.
        start = end + 1;
    }
    return std::nullopt;
}

std::string ApplicationFolder() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return ".";
        }
        // A cut-off path fills the buffer and returns its full size, so only a smaller length is a
        // complete path.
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
