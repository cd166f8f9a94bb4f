// The files the program keeps for itself on Windows (%LOCALAPPDATA%\inkveil): replaced whole or
// not at all, also while another run reads them, and the state of a font file.
#include "platform/kept_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"
#include "scratch_folder.h"

namespace inkveil::testing {

using inkveil::platform::FileState;
using inkveil::platform::KeptFilesFolder;
using inkveil::platform::ReadKeptFile;
using inkveil::platform::ReplaceKeptFile;
using inkveil::platform::ToWide;

namespace {

TEST(Win32KeptFile, IsReplacedWholeOrNotAtAllAndLeavesNoTemporaryFile) {
    ScratchFolder scratch;
    const std::string file = scratch.Path("local\\inkveil\\font-catalog");
    scratch.MakeFolder("local");
    ASSERT_TRUE(ReplaceKeptFile(file, "first"));  // its folder made
    EXPECT_EQ(ReadKeptFile(file, 100), "first");
    EXPECT_EQ(ReadKeptFile(file, 4), std::nullopt);  // larger than asked for

    // While another run reads it (opened as ReadKeptFile opens it), a replacement is either done
    // whole or (as Windows refuses to rename over an open file) not at all; once it is closed,
    // the file is replaced.
    const HANDLE reader = ::CreateFileW(ToWide(file).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    const bool replacedWhileRead = ReplaceKeptFile(file, "second");
    ::CloseHandle(reader);
    EXPECT_EQ(ReadKeptFile(file, 100), replacedWhileRead ? "second" : "first");
    EXPECT_TRUE(ReplaceKeptFile(file, "third, longer"));
    EXPECT_EQ(ReadKeptFile(file, 100), "third, longer");
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "local\\inkveil"))
        entries += entry.path().filename() == "font-catalog" ? 0 : 1;
    EXPECT_EQ(entries, 0u);

    // Where the folder cannot be made (a file of that name), nothing is written.
    const std::string blocked = scratch.Write("blocked") + "\\inkveil\\font-catalog";
    EXPECT_FALSE(ReplaceKeptFile(blocked, "x"));
    EXPECT_EQ(ReadKeptFile(scratch.Path("missing"), 100), std::nullopt);
}

TEST(Win32KeptFile, TheStateOfAFileFollowsItsWritesAndTheFolderIsLocalAppData) {
    ScratchFolder scratch;
    const std::string file = scratch.Write("font.ttf", "12345");
    const auto before = FileState(file);
    ASSERT_TRUE(before);
    EXPECT_EQ(FileState(file), before);
    WriteFile(file, "123456");
    EXPECT_NE(FileState(file), before);
    EXPECT_EQ(FileState(scratch.Path("missing.ttf")), std::nullopt);
    EXPECT_EQ(FileState(scratch.Path()), std::nullopt);  // a folder

    wchar_t saved[MAX_PATH] = {};
    const DWORD savedLength = ::GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH);
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", L"C:\\Users\\某人\\AppData\\Local");
    const std::string folder = KeptFilesFolder();
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", L"relative\\folder");
    const std::string relative = KeptFilesFolder();
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", savedLength > 0 ? saved : nullptr);
    EXPECT_EQ(folder, "C:\\Users\\某人\\AppData\\Local\\inkveil");
    EXPECT_EQ(relative, "");
}

}  // namespace
}  // namespace inkveil::testing
