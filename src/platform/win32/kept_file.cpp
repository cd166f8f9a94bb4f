#include "platform/kept_file.h"

#include <algorithm>
#include <cstdint>

#include "platform/temporary_file_name.h"
#include "platform/win32/file_state_text.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace inkveil::platform {
namespace {

// %LOCALAPPDATA% is the user's own: only the user (and the system's administrators) may write
// there, so a kept file or folder of another user cannot appear in it. What is checked is what
// could still lead a read or a write elsewhere: a link or junction in place of the folder or the
// file.
bool IsPlainFolder(const std::wstring& folder) {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::wstring ParentOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos || separator == 0 ? std::wstring()
                                                             : path.substr(0, separator);
}

bool IsFolder(const std::wstring& folder) {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder of the kept files, made inside its parent (%LOCALAPPDATA%, which may itself be
// redirected) when missing; never one that is a link or junction.
bool MakeFolder(const std::wstring& folder) {
    if (IsPlainFolder(folder))
        return true;
    const std::wstring parent = ParentOf(folder);
    if (parent.empty() || !IsFolder(parent))
        return false;
    return (::CreateDirectoryW(folder.c_str(), nullptr) ||
            ::GetLastError() == ERROR_ALREADY_EXISTS) &&
           IsPlainFolder(folder);
}

}  // namespace

std::string KeptFilesFolder() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH);
    if (length < 3 || length >= MAX_PATH)
        return {};
    const std::wstring folder(buffer, length);
    // A drive's path (C:\...) or a network share's (\\server\...), nothing relative.
    const bool drive = folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/');
    const bool share = folder[0] == L'\\' && folder[1] == L'\\';
    if (!drive && !share)
        return {};
    return FromWide(folder) + "\\inkveil";
}

std::optional<std::string> ReadKeptFile(const std::string& path, std::size_t maxSize) {
    // Shared for deletion: another run may replace the file while this one reads it.
    const HANDLE file = ::CreateFileW(
        ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<std::string> bytes;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
        const std::uint64_t size =
            (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        if (size <= maxSize) {
            std::string read(static_cast<std::size_t>(size), '\0');
            std::size_t done = 0;
            while (done < read.size()) {
                DWORD got = 0;
                const DWORD want = static_cast<DWORD>(
                    std::min<std::size_t>(read.size() - done, static_cast<std::size_t>(1) << 30));
                if (!::ReadFile(file, read.data() + done, want, &got, nullptr) || got == 0)
                    break;
                done += got;
            }
            if (done == read.size())
                bytes = std::move(read);
        }
    }
    ::CloseHandle(file);
    return bytes;
}

bool ReplaceKeptFile(const std::string& path, std::string_view bytes) {
    const std::wstring target = ToWide(path);
    const std::wstring folder = ParentOf(target);
    if (folder.empty() || !MakeFolder(folder))
        return false;
    const std::wstring temporary =
        folder + L"\\" + ToWide(NewTemporaryFileName(::GetCurrentProcessId()));
    // Created new, never opened as an existing file; its folder's permissions are the user's.
    const HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(
            std::min<std::size_t>(bytes.size() - done, static_cast<std::size_t>(1) << 30));
        written = ::WriteFile(file, bytes.data() + done, want, &put, nullptr) && put > 0;
        done += put;
    }
    written = ::CloseHandle(file) && written;
    if (!written || !::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

namespace {

std::uint64_t Ticks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

std::optional<std::string> FileStateText(DWORD attributes, DWORD sizeHigh, DWORD sizeLow,
                                         const FILETIME& written, const FILETIME& created) {
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return std::nullopt;
    const std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    return std::to_string(size) + ' ' + std::to_string(Ticks(written)) + ' ' +
           std::to_string(Ticks(created));
}

std::optional<std::string> FileState(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(ToWide(path).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return FileStateText(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow,
                         data.ftLastWriteTime, data.ftCreationTime);
}

}  // namespace inkveil::platform
