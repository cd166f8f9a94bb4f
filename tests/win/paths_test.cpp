// Path helpers of the batch run on Wine's file system.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"
#include "scratch_folder.h"

namespace inkveil::testing {

using inkveil::platform::ApplicationFolder;
using inkveil::platform::FileExists;
using inkveil::platform::FindFileName;
using inkveil::platform::FromWide;
using inkveil::platform::GetFileFolder;
using inkveil::platform::IsPathSeparator;
using inkveil::platform::ToWide;

namespace {

TEST(Win32FindFileName, QuestionMarkStandsForTheCharacterTheListCouldNotHold) {
    ScratchFolder folder;
    folder.Write("合同 ก 2024.doc");  // Thai: outside most ANSI code pages
    folder.Write("合同 x 2024.docx");
    // The question mark matches one character, here the Thai letter. The .docx name fits the
    // pattern up to its extension, so the full name with .doc has to be the one returned.
    const std::string entry = folder.Path("合同 ? 2024.doc");

    EXPECT_EQ(GetFileFolder(entry), folder.Path() + "\\");
    EXPECT_EQ(FindFileName(entry), "合同 ก 2024.doc");
}

TEST(Win32FindFileName, TwoMatchesGiveTheOneTheSearchReturnsFirst) {
    ScratchFolder folder;
    folder.Write("a1.doc");
    folder.Write("a2.doc");
    const std::string pattern = folder.Path("a?.doc");

    // Which of the two comes first is up to the file system, so the expected name is taken from a
    // search with the same pattern instead of being written down as a1.doc.
    WIN32_FIND_DATAW first{};
    const HANDLE search = ::FindFirstFileW(ToWide(pattern).c_str(), &first);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    ::FindClose(search);
    EXPECT_EQ(FindFileName(pattern), FromWide(first.cFileName));
}

TEST(Win32FindFileName, NothingMatchingOrDotEntriesGiveEmptyText) {
    ScratchFolder folder;
    folder.Write("a.doc");
    EXPECT_EQ(FindFileName(folder.Path("b?.doc")), "");
    // A folder that does not exist gives the same empty text as a pattern without a match; neither
    // is an error to the caller.
    EXPECT_EQ(FindFileName(folder.Path("absent\\?.doc")), "");
    // In a folder that is not a drive's root the search meets "." and ".." first.
    folder.MakeFolder("empty");
    // One question mark fits "." and two fit "..", so in an empty folder these patterns meet
    // nothing but the dot entries, which must not be taken for a file name.
    EXPECT_EQ(FindFileName(folder.Path("empty\\?")), "");
    EXPECT_EQ(FindFileName(folder.Path("empty\\??")), "");
}

TEST(Win32FileExists, FilesAndFoldersExistMissingOnesDoNot) {
    ScratchFolder folder;
    EXPECT_TRUE(FileExists(folder.Write("一.doc")));
    EXPECT_TRUE(FileExists(folder.MakeFolder("二")));
    EXPECT_FALSE(FileExists(folder.Path("三.doc")));
}

TEST(Win32ApplicationFolder, HoldsTheRunningExecutable) {
    const std::string folder = ApplicationFolder();
    ASSERT_FALSE(folder.empty());
    // Unlike GetFileFolder, which keeps the trailing separator, this path ends without one, so
    // callers add it before a file name.
    EXPECT_FALSE(IsPathSeparator(folder.back()));
    // The name is that of the test program itself; renaming the build target breaks this check.
    EXPECT_TRUE(FileExists(folder + "\\win_platform_tests.exe")) << folder;
}

}  // namespace
}  // namespace inkveil::testing
