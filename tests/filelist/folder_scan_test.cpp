// The folder listings on real folder trees, with the POSIX meaning of hidden (a name beginning
// with ".") and symbolic links.
#include "filelist/folder_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "filelist/natural_order.h"
#include "scratch_folder.h"

namespace inkveil::testing {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// The names in a folder in the order the file system lists them.
Paths ListingOrder(const fs::path& folder) {
    Paths names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The names of a folder in the order the listings add them.
Paths InListOrder(Paths names) {
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

Paths Flat(const std::string& folder, bool docx) {
    DocumentList list;
    AddFolderFlat(list, folder, docx);
    return list.Entries();
}

Paths Walk(const std::string& folder, bool docx) {
    DocumentList list;
    ScanFolder(list, folder, docx);
    return list.Entries();
}

class FolderScanTree : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        for (const char* file : {"a.doc",
                                 "B.DOC",
                                 "c.Doc",
                                 "d.docx",
                                 "~$a.doc",
                                 "~$b.docx",
                                 "e.txt",
                                 "x.dot",
                                 "y.docm",
                                 ".h.doc",
                                 "q?.doc",
                                 "文件😀.doc",
                                 "sub/f.doc",
                                 "sub/~$f.doc",
                                 "sub/deeper/g.doc",
                                 ".dot/h.doc",
                                 "folder.doc/i.doc",
                                 "z/j.DOCX",
                                 "q?dir/k.doc",
                                 "目录😀/m.doc"}) {
            tree_.Write(file, "");
        }
        tree_.MakeFolder("empty");
    }

    std::string In(const std::string& relative) const { return tree_.Path() + "/" + relative; }

    // The root's own documents, in the order the listings add them.
    Paths RootDocuments(bool docx) const {
        std::set<std::string> documents{"a.doc", "B.DOC", "c.Doc", ".h.doc", "q?.doc", "文件😀.doc"};
        if (docx) {
            documents.insert("d.docx");
        }
        Paths paths;
        for (const std::string& name : InListOrder(ListingOrder(tree_.Root()))) {
            if (documents.contains(name)) {
                paths.push_back(In(name));
            }
        }
        return paths;
    }

    ScratchFolder tree_;
};

TEST_P(FolderScanTree, FlatListingAndWalkSideBySide) {
    const bool docx = GetParam();
    const Paths own = RootDocuments(docx);
    ASSERT_EQ(own.size(), docx ? 7u : 6u);

    // Folders are never listed by the flat listing, not even one named like a document.
    EXPECT_EQ(Flat(tree_.Path(), docx), own);

    // The walk: the folder's own documents, then each subfolder completely, in listing order.
    const std::map<std::string, Paths> subtrees{
        {"sub", {In("sub/f.doc"), In("sub/deeper/g.doc")}},
        {".dot", {In(".dot/h.doc")}},
        {"folder.doc", {In("folder.doc/i.doc")}},
        {"z", docx ? Paths{In("z/j.DOCX")} : Paths{}},
        {"q?dir", {In("q?dir/k.doc")}},
        {"目录😀", {In("目录😀/m.doc")}},
        {"empty", {}},
    };
    Paths expected = own;
    for (const std::string& name : InListOrder(ListingOrder(tree_.Root()))) {
        if (const auto subtree = subtrees.find(name); subtree != subtrees.end()) {
            expected.insert(expected.end(), subtree->second.begin(), subtree->second.end());
        }
    }
    EXPECT_EQ(Walk(tree_.Path(), docx), expected);
    // With or without the trailing separator, the same documents under the same texts.
    EXPECT_EQ(Walk(tree_.Path() + "/", docx), expected);
    EXPECT_EQ(Flat(tree_.Path() + "/", docx), own);
}

TEST_P(FolderScanTree, AddingTheSameFolderAgainAddsNothing) {
    const bool docx = GetParam();
    DocumentList list;
    AddFolderFlat(list, tree_.Path(), docx);
    const std::size_t afterFlat = list.Count();
    AddFolderFlat(list, tree_.Path() + "/", docx);
    EXPECT_EQ(list.Count(), afterFlat);

    ScanFolder(list, tree_.Path(), docx);
    const Paths afterWalk = list.Entries();
    EXPECT_GT(afterWalk.size(), afterFlat);
    ScanFolder(list, tree_.Path(), docx);
    AddFolderFlat(list, In("sub"), docx);
    EXPECT_EQ(list.Entries(), afterWalk);
}

INSTANTIATE_TEST_SUITE_P(DocxSupported, FolderScanTree, ::testing::Bool());

// As Explorer shows a folder: numbers by their value, letters without regard to case, in every
// folder of a walk; whatever order the file system keeps them in.
TEST(FolderScan, ListsEachFolderInExplorersOrder) {
    ScratchFolder tree;
    for (int i = 0; i < 60; ++i) {
        const int n = (i * 37) % 60;
        tree.Write("doc" + std::to_string(n) + ".doc", "");
        tree.Write("sub/" + std::to_string(n) + ".doc", "");
    }
    for (const char* name : {"Doc7a.doc", "doc007.doc", "B.doc", "a.doc", "报告.doc"}) {
        tree.Write(name, "");
    }
    Paths own{tree.Path() + "/a.doc", tree.Path() + "/B.doc"};
    Paths below;
    for (int n = 0; n < 60; ++n) {
        own.push_back(tree.Path() + "/doc" + std::to_string(n) + ".doc");
        if (n == 7) {
            own.back() = tree.Path() + "/doc007.doc";  // the same value: leading zeros first
            own.push_back(tree.Path() + "/doc7.doc");
            own.push_back(tree.Path() + "/Doc7a.doc");
        }
        below.push_back(tree.Path() + "/sub/" + std::to_string(n) + ".doc");
    }
    own.push_back(tree.Path() + "/报告.doc");
    EXPECT_EQ(Flat(tree.Path(), false), own);
    Paths walked = own;
    walked.insert(walked.end(), below.begin(), below.end());
    EXPECT_EQ(Walk(tree.Path(), false), walked);
}

TEST(FolderScan, LinksBackIntoTheTreeAreNotWalkedAgain) {
    ScratchFolder tree;
    tree.Write("a.doc", "");
    tree.Write("sub/b.doc", "");
    fs::create_directory_symlink("..", tree.Path("sub/up"));
    fs::create_directory_symlink(".", tree.Path("sub/self"));
    fs::create_directory_symlink(tree.Path(), tree.Path("sub/root.doc"));
    fs::create_symlink("loop2", tree.Path("loop1"));
    fs::create_symlink("loop1", tree.Path("loop2"));
    fs::create_symlink("missing.doc", tree.Path("dead.doc"));

    const Paths expected{tree.Path() + "/a.doc", tree.Path() + "/sub/b.doc"};
    EXPECT_EQ(Walk(tree.Path(), false), expected);
    // The flat listing does not look into folders; a dangling link is no document.
    EXPECT_EQ(Flat(tree.Path(), false), Paths{tree.Path() + "/a.doc"});
}

TEST(FolderScan, LinkToAFolderOutsideTheTreeIsWalked) {
    ScratchFolder outside;
    outside.Write("o.doc", "");
    ScratchFolder tree;
    fs::create_directory_symlink(outside.Path(), tree.Path("linked"));
    EXPECT_EQ(Walk(tree.Path(), false), Paths{tree.Path() + "/linked/o.doc"});
}

TEST(FolderScan, FolderThatCannotBeListedAddsNothing) {
    ScratchFolder tree;
    tree.Write("plain.doc", "");
    for (const std::string& folder :
         {tree.Path("missing"), tree.Path("plain.doc"), std::string("")}) {
        DocumentList list;
        ScanFolder(list, folder, true);
        AddFolderFlat(list, folder, true);
        EXPECT_EQ(list.Count(), 0u) << folder;
    }
}

}  // namespace
}  // namespace inkveil::testing
