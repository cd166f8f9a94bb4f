// File attributes on Wine's file system, as the batch run's unlock step uses them.
#include "platform/file_attributes.h"

#include <gtest/gtest.h>

#include "attributes.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"
#include "scratch_folder.h"

namespace inkveil::testing {

using inkveil::platform::GetFileAttributes;
using inkveil::platform::kAttrArchive;
using inkveil::platform::kAttrDirectory;
using inkveil::platform::kAttrReadOnly;
using inkveil::platform::kInvalidAttributes;
using inkveil::platform::SetFileAttributes;
using inkveil::platform::ToWide;

namespace {

// OPEN_EXISTING keeps the probe from creating a missing file, which would then count as writable.
// A file with the read-only attribute refuses GENERIC_WRITE, so the result shows whether the lock
// is really gone.
bool CanOpenForWriting(const std::string& path) {
    const HANDLE file = ::CreateFileW(ToWide(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(file);
    return true;
}

TEST(Win32FileAttributes, ReadOnlyFileIsUnlockedForGood) {
    ScratchFolder folder;
    const std::string path = WithAttributes(folder.Write("报告 (final).doc"), kAttrReadOnly);
    // Proves that the setup took effect; otherwise the checks after the unlock would pass on a
    // file that was never read-only.
    ASSERT_NE(GetFileAttributes(path) & kAttrReadOnly, 0u);

    EXPECT_TRUE(SetFileAttributes(path, kAttrArchive));

    const std::uint32_t after = GetFileAttributes(path);
    // Only these two bits must be clear; whichever others the file system reports are left open.
    EXPECT_EQ(after & (kAttrReadOnly | kAttrDirectory), 0u);
    EXPECT_TRUE(CanOpenForWriting(path));
}

TEST(Win32FileAttributes, MissingFileGivesAllBitsAndCannotBeSet) {
    ScratchFolder folder;
    const std::string path = folder.Path("absent.doc");
    // The failure comes back as an attribute value, so callers compare with kInvalidAttributes
    // before they test single bits.
    EXPECT_EQ(GetFileAttributes(path), kInvalidAttributes);
    EXPECT_FALSE(SetFileAttributes(path, kAttrArchive));
}

TEST(Win32FileAttributes, FolderCarriesTheDirectoryBit) {
    ScratchFolder folder;
    EXPECT_NE(GetFileAttributes(folder.MakeFolder("sub")) & kAttrDirectory, 0u);
    // The plain file is the counter-check: a bit set for everything would pass the line above.
    EXPECT_EQ(GetFileAttributes(folder.Write("a.doc")) & kAttrDirectory, 0u);
}

}  // namespace
}  // namespace inkveil::testing
