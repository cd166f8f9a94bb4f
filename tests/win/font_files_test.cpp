// The installed font files as the engine reads them on Windows: the user's fonts folder (taken
// from LOCALAPPDATA, moved into a scratch folder here), the registry's per-user font list with a
// full path, and the Windows fonts folder of the prefix.
#include "platform/font_files.h"
#include "platform/kept_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"
#include "scratch_folder.h"

namespace inkveil::testing {

using inkveil::platform::InstalledFontFiles;
using inkveil::platform::ToWide;

namespace {

constexpr const wchar_t* kFontList = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
// Each test has a registry value of its own: ctest runs them at the same time in one prefix.
constexpr const wchar_t* kListedValueName = L"Inkveil Font List Test (TrueType)";
constexpr const wchar_t* kMissingValueName = L"Inkveil Missing Font Test (TrueType)";

bool Lists(const std::vector<std::string>& files, const std::string& path) {
    return std::any_of(files.begin(), files.end(), [&path](const std::string& file) {
        return CompareStringOrdinal(ToWide(file).c_str(), -1, ToWide(path).c_str(), -1, TRUE) ==
               CSTR_EQUAL;
    });
}

TEST(Win32FontFiles, ListsTheUsersFolderAndTheRegistryEntriesThatExist) {
    ScratchFolder scratch;
    scratch.MakeFolder("local");
    scratch.MakeFolder("local\\Microsoft");
    scratch.MakeFolder("local\\Microsoft\\Windows");
    scratch.MakeFolder("local\\Microsoft\\Windows\\Fonts");
    const std::string own = scratch.Write("local\\Microsoft\\Windows\\Fonts\\自己的.ttf");
    scratch.Write("local\\Microsoft\\Windows\\Fonts\\readme.txt");
    scratch.MakeFolder("elsewhere");
    const std::string registered = scratch.Write("elsewhere\\登记的.otf");

    wchar_t saved[MAX_PATH] = {};
    const DWORD savedLength = ::GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", ToWide(scratch.Path("local")).c_str()));
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kFontList, 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = ToWide(registered);
    ::RegSetValueExW(key, kListedValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));

    const std::vector<std::string> files = InstalledFontFiles();

    ::RegDeleteValueW(key, kListedValueName);
    ::RegCloseKey(key);
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", savedLength > 0 ? saved : nullptr);

    EXPECT_TRUE(Lists(files, own));
    EXPECT_TRUE(Lists(files, registered));
    EXPECT_FALSE(Lists(files, scratch.Path("local\\Microsoft\\Windows\\Fonts\\readme.txt")));
    for (const std::string& file : files)
        EXPECT_EQ(std::count_if(files.begin(), files.end(),
                                [&file](const std::string& other) { return Lists({other}, file); }),
                  1)
            << file;
    // The prefix's own fonts are found too: Wine registers its fonts, Windows has its folder.
    EXPECT_GT(files.size(), 2u);
}

TEST(Win32FontFiles, LeavesOutRegistryEntriesWhoseFileIsMissing) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kFontList, 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = L"C:\\no such folder\\gone.ttf";
    ::RegSetValueExW(key, kMissingValueName, 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    const std::vector<std::string> files = InstalledFontFiles();
    ::RegDeleteValueW(key, kMissingValueName);
    ::RegCloseKey(key);
    EXPECT_FALSE(Lists(files, "C:\\no such folder\\gone.ttf"));
}

// The states the listing of the fonts folders gives are those the file itself gives: a kept
// catalog's entries made from either stay valid with the other.
TEST(Win32FontFiles, GivesTheListedFilesStatesAsTheFilesThemselvesDo) {
    std::size_t listed = 0;
    for (const auto& file : inkveil::platform::InstalledFontFilesAndStates()) {
        if (!file.State)
            continue;
        ++listed;
        EXPECT_EQ(file.State, inkveil::platform::FileState(file.Path)) << file.Path;
    }
    EXPECT_GT(listed, 0u);  // the prefix's fonts folder
}

}  // namespace
}  // namespace inkveil::testing
