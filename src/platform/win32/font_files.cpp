/*
 * Finds the installed font files from two folders, the system's and the user's, and from the font
 * lists in the registry of the machine and of the user. All finds go into one list of candidates,
 * folders first, and InstalledFontFilesAndStates drops repeats and registered files that do not
 * exist. The folder listings also yield each file's state, which saves asking the disk again for
 * it.
 */
#include "platform/font_files.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <set>

#include "platform/win32/file_state_text.h"

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace inkveil::platform {
namespace {

constexpr const wchar_t* kFontListKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// Used for comparing only; the paths returned keep their own spelling.
std::wstring Lowered(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

bool IsFontFile(const std::wstring& name) {
    const std::wstring lowered = Lowered(name);
    for (const wchar_t* suffix : {L".ttf", L".ttc", L".otf", L".otc"}) {
        // More than 4 characters, so that a file named just ".ttf" is no font.
        if (lowered.size() > 4 && lowered.compare(lowered.size() - 4, 4, suffix) == 0)
            return true;
    }
    return false;
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring WindowsFontsFolder() {
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryW(buffer, MAX_PATH);
    // With too small a buffer the call returns the size it needs, so a length of MAX_PATH or more
    // means that nothing usable was written.
    if (length == 0 || length >= MAX_PATH)
        return L"C:\\Windows\\Fonts";
    return std::wstring(buffer, length) + L"\\Fonts";
}

// Empty when the variable is missing or too long, and AddFolder then skips it.
std::wstring UserFontsFolder() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::wstring(buffer, length) + L"\\Microsoft\\Windows\\Fonts";
}

// The files listed, by their lowered paths, with their states (none for a reparse point).
using Listed = std::map<std::wstring, std::optional<std::string>>;

// Appends each font file to files and its state to listed under the lowered path, the same key the
// final pass looks up. A folder that cannot be read adds nothing.
void AddFolder(const std::wstring& folder, std::vector<std::wstring>& files, Listed& listed) {
    if (folder.empty())
        return;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            IsFontFile(found.cFileName)) {
            files.push_back(folder + L"\\" + found.cFileName);
            listed.emplace(
                Lowered(files.back()),
                FileStateText(found.dwFileAttributes, found.nFileSizeHigh, found.nFileSizeLow,
                              found.ftLastWriteTime, found.ftCreationTime));
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// The values of a font list are file names: bare ones lie in the Windows fonts folder.
void AddRegistered(HKEY root, const std::wstring& fontsFolder, std::vector<std::wstring>& files) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, kFontListKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        // Both sizes are set anew for each value, because the call overwrites them with the
        // lengths it found.
        DWORD nameLength = 16384;
        wchar_t data[MAX_PATH * 2] = {};
        // One character is held back from the zeroed buffer, as registry strings need not be
        // terminated. The length below is bounded by the bytes received.
        DWORD dataBytes = sizeof(data) - sizeof(wchar_t);
        DWORD type = 0;
        const LONG status = ::RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                            reinterpret_cast<BYTE*>(data), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        // Values that are not text or do not fit are passed over, and the next index is tried.
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            continue;
        std::wstring file(data, wcsnlen(data, dataBytes / sizeof(wchar_t)));
        if (file.empty() || !IsFontFile(file))
            continue;
        // Any separator makes it a path of its own: "D:\f\a.ttf" stays, while "arial.ttf" becomes
        // "C:\Windows\Fonts\arial.ttf".
        const bool absolute =
            file.find(L'\\') != std::wstring::npos || file.find(L'/') != std::wstring::npos;
        files.push_back(absolute ? file : fontsFolder + L"\\" + file);
    }
    ::RegCloseKey(key);
}

}  // namespace

std::vector<InstalledFontFile> InstalledFontFilesAndStates() {
    const std::wstring fontsFolder = WindowsFontsFolder();
    std::vector<std::wstring> candidates;
    Listed listed;
    AddFolder(fontsFolder, candidates, listed);
    AddFolder(UserFontsFolder(), candidates, listed);
    AddRegistered(HKEY_LOCAL_MACHINE, fontsFolder, candidates);
    AddRegistered(HKEY_CURRENT_USER, fontsFolder, candidates);

    std::set<std::wstring> seen;
    std::vector<InstalledFontFile> files;
    for (const std::wstring& file : candidates) {
        const std::wstring lowered = Lowered(file);
        // Paths that differ only in case are one file, and the first spelling wins. One found only
        // in the registry is checked on disk and gets no state.
        if (!seen.insert(lowered).second)
            continue;
        // Most registered files are in the fonts folder, listed already.
        if (const auto known = listed.find(lowered); known != listed.end())
            files.push_back({FromWide(file), known->second});
        else if (IsFile(file))
            files.push_back({FromWide(file), std::nullopt});
    }
    return files;
}

std::vector<std::string> InstalledFontFiles() {
    std::vector<std::string> paths;
    for (InstalledFontFile& file : InstalledFontFilesAndStates())
        paths.push_back(std::move(file.Path));
    return paths;
}

}  // namespace inkveil::platform
