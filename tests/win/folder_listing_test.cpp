// Folder listings on Wine's file system: every entry with the attribute bits that the flat
// listing and the folder walk test.
#include "platform/folder_listing.h"

#include <gtest/gtest.h>

#include <map>

#include "attributes.h"
#include "platform/file_attributes.h"
#include "scratch_folder.h"

namespace inkveil::testing {

using inkveil::platform::FolderEntry;
using inkveil::platform::FolderIdentity;
using inkveil::platform::kAttrDirectory;
using inkveil::platform::kAttrHidden;
using inkveil::platform::kAttrReadOnly;
using inkveil::platform::kAttrSystem;
using inkveil::platform::ListFolder;

namespace {

// The mask drops bits such as read-only and archive, so whole maps can be compared without
// depending on what the file system adds to a new file.
constexpr std::uint32_t kTestedBits = kAttrHidden | kAttrSystem | kAttrDirectory;

// Collects a listing as name to masked bits. The map makes the result independent of the listing's
// order, and a name reported twice fails the test because emplace then returns false. The
// listing's own result goes to ok when the caller passes one.
std::map<std::string, std::uint32_t> ListAll(const std::string& folder, bool* ok = nullptr) {
    std::map<std::string, std::uint32_t> entries;
    const bool listed = ListFolder(folder, [&](const FolderEntry& entry) {
        EXPECT_TRUE(entries.emplace(entry.Name, entry.Attributes & kTestedBits).second)
            << entry.Name;
        return true;
    });
    if (ok != nullptr) {
        *ok = listed;
    }
    return entries;
}

TEST(Win32ListFolder, GivesEveryEntryWithItsHiddenSystemAndDirectoryBits) {
    ScratchFolder folder;
    folder.Write("a.doc");
    WithAttributes(folder.Write("只读.doc"), kAttrReadOnly);
    WithAttributes(folder.Write("hidden.doc"), kAttrHidden);
    WithAttributes(folder.Write("system.doc"), kAttrSystem);
    folder.Write("~$owner.doc");
    folder.MakeFolder("sub");
    WithAttributes(folder.MakeFolder("hidden sub"), kAttrHidden);
    WithAttributes(folder.MakeFolder("system sub"), kAttrSystem);
    folder.MakeFolder("folder.doc");

    bool ok = false;
    const auto entries = ListAll(folder.Path(), &ok);
    EXPECT_TRUE(ok);
    // The comparison is exact, so an extra entry such as "." or ".." fails as surely as a missing
    // one. The read-only file is expected with 0 because its bit lies outside the mask.
    const std::map<std::string, std::uint32_t> expected = {
        {"a.doc", 0},
        {"只读.doc", 0},
        {"hidden.doc", kAttrHidden},
        {"system.doc", kAttrSystem},
        {"~$owner.doc", 0},
        {"sub", kAttrDirectory},
        {"hidden sub", kAttrDirectory | kAttrHidden},
        {"system sub", kAttrDirectory | kAttrSystem},
        {"folder.doc", kAttrDirectory},
    };
    EXPECT_EQ(entries, expected);
}

TEST(Win32ListFolder, TrailingSeparatorAndEmptyFolder) {
    ScratchFolder folder;
    folder.MakeFolder("empty");
    folder.Write("b.docx");
    bool ok = false;
    EXPECT_EQ(ListAll(folder.Path() + "\\", &ok).count("b.docx"), 1u);
    EXPECT_TRUE(ok);
    // An empty folder is a success without entries, which ok tells apart from the missing folder
    // in the next test.
    EXPECT_TRUE(ListAll(folder.Path("empty"), &ok).empty());
    EXPECT_TRUE(ok);
}

TEST(Win32ListFolder, StopsWhenTheVisitorSaysSoAndFailsOnAMissingFolder) {
    ScratchFolder folder;
    folder.Write("1.doc");
    folder.Write("2.doc");
    folder.Write("3.doc");
    int visits = 0;
    // The first visit gives 1 < 2 and goes on, the second gives 2 < 2 and stops, so the third file
    // is not visited. A stop asked for by the visitor still counts as a successful listing.
    EXPECT_TRUE(ListFolder(folder.Path(), [&](const FolderEntry&) { return ++visits < 2; }));
    EXPECT_EQ(visits, 2);

    bool ok = true;
    EXPECT_TRUE(ListAll(folder.Path("absent"), &ok).empty());
    EXPECT_FALSE(ok);
    // A path that exists but names a file fails like a missing folder.
    EXPECT_FALSE(ListFolder(folder.Write("file.doc"), [](const FolderEntry&) { return true; }));
}

TEST(Win32FolderIdentity, SameFolderByAnyPathDifferentFoldersDiffer) {
    ScratchFolder folder;
    const std::string sub = folder.MakeFolder("子目录");
    folder.MakeFolder("other");

    const auto identity = FolderIdentity(sub);
    // Has to hold first: two empty optionals compare equal, so failed lookups would pass the
    // comparisons below.
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(FolderIdentity(folder.Path("other\\..\\子目录")), identity);
    EXPECT_EQ(FolderIdentity(sub + "\\"), identity);
    EXPECT_NE(FolderIdentity(folder.Path("other")), identity);
    EXPECT_EQ(FolderIdentity(folder.Path("absent")), std::nullopt);
}

}  // namespace
}  // namespace inkveil::testing
