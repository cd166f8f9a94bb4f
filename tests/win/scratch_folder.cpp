/*
 * Gives a test a folder of its own below the temporary folder and deletes the whole tree at both
 * ends of its life. The constructor makes a name from the process id and a counter, clears what an
 * earlier run left there and creates the folder; the adding methods build full paths with Join and
 * return them. Paths are UTF-8 for callers and are widened at each Windows call. A failed creation
 * is recorded as a test failure, not thrown, so a path comes back even then.
 */
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace inkveil::test {

namespace {

using platform::FromWide;
using platform::ToWide;

// Works depth first, because RemoveDirectoryW takes only empty folders. Attributes are reset
// before each deletion, as a read-only entry would refuse it. Results are ignored: for a folder
// that does not exist every call simply fails.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // Following these two would recurse into the same folder or its parent.
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + L"\\" + name;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveTree(path);
            } else {
                ::DeleteFileW(path.c_str());
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder() {
    // Shared by all instances in the process, so several folders can exist at once: the third one
    // in process 4120 is inkveil-4120-2.
    static std::atomic<int> counter{0};
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder = temp;
    folder +=
        L"inkveil-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
    // Process ids are reused, and a leftover folder of the same name would make the creation below
    // fail.
    RemoveTree(folder);
    if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
        ADD_FAILURE() << "cannot create the scratch folder";
    }
    path_ = FromWide(folder);
}

ScratchFolder::~ScratchFolder() {
    RemoveTree(ToWide(path_));
}

std::string ScratchFolder::Join(const std::string& relative) const {
    return path_ + "\\" + relative;
}

std::string ScratchFolder::AddFile(const std::string& relative, std::uint32_t attributes,
                                   const std::string& contents) {
    const std::string path = Join(relative);
    // An existing file is emptied and written anew. Parent folders are not made, so AddFolder has
    // to come first for a nested path.
    const HANDLE file = ::CreateFileW(ToWide(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create " << path;
        return path;
    }
    DWORD written = 0;
    ::WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    ::CloseHandle(file);
    if (attributes != 0) {
        EXPECT_TRUE(::SetFileAttributesW(ToWide(path).c_str(), attributes)) << path;
    }
    return path;
}

std::string ScratchFolder::AddFolder(const std::string& relative, std::uint32_t attributes) {
    const std::string path = Join(relative);
    EXPECT_TRUE(::CreateDirectoryW(ToWide(path).c_str(), nullptr)) << path;
    if (attributes != 0) {
        EXPECT_TRUE(
            ::SetFileAttributesW(ToWide(path).c_str(), attributes | FILE_ATTRIBUTE_DIRECTORY))
            << path;
    }
    return path;
}

std::string ReadFileBytes(const std::string& path) {
    const HANDLE file = ::CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A file that cannot be opened and an empty one give the same result.
        return {};
    }
    std::string contents;
    char buffer[4096];
    DWORD read = 0;
    // A successful read of 0 bytes marks the end. A file of 5000 bytes takes reads of 4096 and
    // 904, then the empty one.
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        contents.append(buffer, read);
    }
    ::CloseHandle(file);
    return contents;
}

}  // namespace inkveil::test
