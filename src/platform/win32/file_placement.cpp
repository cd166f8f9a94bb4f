/*
 * Renames a file without overwriting another and flushes a file's data to disk, both by UTF-8
 * path. A taken name is reported apart from other failures, so that a caller can choose another.
 */
#include "platform/file_placement.h"

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace inkveil::platform {

NewNameResult RenameToNewName(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    if (::MoveFileExW(ToWide(from).c_str(), ToWide(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        return NewNameResult::Placed;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? NewNameResult::Exists
                                                                       : NewNameResult::Failed;
}

bool FlushFile(const std::string& path) {
    // FlushFileBuffers needs write access even though nothing is written here; OPEN_EXISTING keeps
    // a missing file from being created.
    const HANDLE file = ::CreateFileW(ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool flushed = ::FlushFileBuffers(file) != 0;
    ::CloseHandle(file);
    return flushed;
}

}  // namespace inkveil::platform
