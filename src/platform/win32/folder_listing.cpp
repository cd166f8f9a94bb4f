/*
 * Lists a folder's entries through a callback and gives a folder an identity that does not depend
 * on how its path is spelled. ListFolder returns true when the listing was completed or the
 * callback stopped it, false when the system failed.
 */
#include "platform/folder_listing.h"

#include <cstdio>
#include <string>

#include "platform/paths.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace inkveil::platform {

namespace {

// Closes the search on every way out of ListFolder, including an exception from the callback.
// Search handles need FindClose, not CloseHandle.
class FindHandle {
  public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::FindClose(handle_);
        }
    }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

}  // namespace

bool ListFolder(const std::string& folder, const std::function<bool(const FolderEntry&)>& visit) {
    std::string pattern = folder;
    // "C:\a" becomes "C:\a\*"; an empty folder gives "*", the current directory.
    if (!pattern.empty() && !IsPathSeparator(pattern.back())) {
        pattern += '\\';
    }
    pattern += '*';
    WIN32_FIND_DATAW found{};
    const FindHandle search(::FindFirstFileExW(ToWide(pattern).c_str(), FindExInfoBasic, &found,
                                               FindExSearchNameMatch, nullptr,
                                               FIND_FIRST_EX_LARGE_FETCH));
    if (search.get() == INVALID_HANDLE_VALUE) {
        // The root of an empty drive has not even "." and "..".
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    do {
        if (IsDotEntry(found.cFileName)) {
            // In a do-while loop this still runs the condition, so the search moves on to the next
            // entry.
            continue;
        }
        if (!visit(FolderEntry{FromWide(found.cFileName), found.dwFileAttributes})) {
            return true;
        }
    } while (::FindNextFileW(search.get(), &found));
    // The loop also ends on a real error, such as a lost network share; only this code means that
    // all entries were seen.
    return ::GetLastError() == ERROR_NO_MORE_FILES;
}

std::optional<std::string> FolderIdentity(const std::string& folder) {
    // Opening a folder needs backup semantics; no access right is asked for.
    const HANDLE handle = ::CreateFileW(
        ToWide(folder).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if (!read) {
        return std::nullopt;
    }
    char identity[32];
    // Fixed widths keep the two index halves apart: unpadded, 1 and 23 would read like 12 and 3.
    // The text takes 25 characters and a terminator.
    std::snprintf(identity, sizeof identity, "%08lx:%08lx%08lx", info.dwVolumeSerialNumber,
                  info.nFileIndexHigh, info.nFileIndexLow);
    return std::string(identity);
}

}  // namespace inkveil::platform
