// The flat listing and the folder walk of the document list on Wine's file system, with the
// Windows meaning of the hidden and system attributes.
#include "filelist/folder_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "attributes.h"
#include "platform/file_attributes.h"
#include "scratch_folder.h"

namespace inkveil::testing {
namespace {

using platform::kAttrHidden;
using platform::kAttrReadOnly;
using platform::kAttrSystem;

// Builds one folder tree for both ways of filling the list, so their different treatment of system
// entries and subfolders shows on the same files.
class Win32FolderScanTest : public ::testing::Test {
  protected:
    Win32FolderScanTest() {
        // Covers extensions in mixed case, an owner file with the "~$" prefix and a foreign
        // extension; neither of the last two may appear in any result.
        for (const char* name : {"a.doc", "B.DOC", "c.Doc", "d.docx", "~$a.doc", "e.txt"}) {
            folder_.Write(name);
        }
        WithAttributes(folder_.Write("只读.doc"), kAttrReadOnly);
        WithAttributes(folder_.Write("hidden.doc"), kAttrHidden);
        WithAttributes(folder_.Write("system.doc"), kAttrSystem);
        folder_.MakeFolder("sub");
        folder_.Write("sub\\f.doc");
        folder_.MakeFolder("sub\\深");
        folder_.Write("sub\\深\\g.docx");
        WithAttributes(folder_.MakeFolder("hidden sub"), kAttrHidden);
        folder_.Write("hidden sub\\h.doc");
        // The attribute sits on the folder alone. The document inside is an ordinary file, so its
        // absence from the walk comes from the folder being skipped.
        WithAttributes(folder_.MakeFolder("system sub"), kAttrSystem);
        folder_.Write("system sub\\s.doc");
        // A folder named like a document: it must not be listed itself, though the walk still
        // finds the document inside it.
        folder_.MakeFolder("folder.doc");
        folder_.Write("folder.doc\\inner.doc");
    }

    // Turns full paths into paths relative to the scratch folder, checking that each starts with
    // it. The sort goes by byte value, so "B.DOC" precedes "a.doc" and the Chinese name comes last
    // in the expected lists.
    std::vector<std::string> Sorted(std::vector<std::string> entries) const {
        for (std::string& entry : entries) {
            EXPECT_EQ(entry.rfind(folder_.Path() + "\\", 0), 0u) << entry;
            entry = entry.substr(folder_.Path().size() + 1);
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    ScratchFolder folder_;
    DocumentList list_;
};

TEST_F(Win32FolderScanTest, FlatListingTakesHiddenAndSystemFilesButNoFolders) {
    AddFolderFlat(list_, folder_.Path(), /*docxSupported=*/true);
    EXPECT_EQ(Sorted(list_.Entries()),
              (std::vector<std::string>{"B.DOC", "a.doc", "c.Doc", "d.docx", "hidden.doc",
                                        "system.doc", "只读.doc"}));

    DocumentList withoutDocx;
    AddFolderFlat(withoutDocx, folder_.Path() + "\\", /*docxSupported=*/false);
    // Without .docx support only d.docx drops out, 7 entries becoming 6; the trailing separator on
    // the path must not change the rest.
    EXPECT_EQ(withoutDocx.Count(), list_.Count() - 1);
    EXPECT_FALSE(withoutDocx.IsInList(folder_.Path("d.docx")));
}

TEST_F(Win32FolderScanTest, WalkTakesHiddenEntriesAndLeavesSystemOnesOut) {
    ScanFolder(list_, folder_.Path(), /*docxSupported=*/true);
    // Unlike the flat listing, the walk leaves out system.doc, and with it everything under
    // "system sub", while hidden files and folders are taken.
    EXPECT_EQ(Sorted(list_.Entries()),
              (std::vector<std::string>{"B.DOC", "a.doc", "c.Doc", "d.docx",
                                        "folder.doc\\inner.doc", "hidden sub\\h.doc", "hidden.doc",
                                        "sub\\f.doc", "sub\\深\\g.docx", "只读.doc"}));

    // A folder's own documents come before those of its subfolders, a folder before its
    // children.
    const auto& entries = list_.Entries();
    // A path not in the list would get the position past the end and could pass as the later one;
    // the comparison above has already shown that all of these are present.
    const auto position = [&](const std::string& relative) {
        return std::find(entries.begin(), entries.end(), folder_.Path(relative)) - entries.begin();
    };
    EXPECT_LT(position("a.doc"), position("sub\\f.doc"));
    // By name alone "hidden sub" would sort before "hidden.doc", so this pair shows that files
    // precede subfolders whatever their names.
    EXPECT_LT(position("hidden.doc"), position("hidden sub\\h.doc"));
    EXPECT_LT(position("sub\\f.doc"), position("sub\\深\\g.docx"));
}

}  // namespace
}  // namespace inkveil::testing
