#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "platform/file_attributes.h"
#include "platform/folder_listing.h"
#include "scratch_folder.h"

namespace inkveil::testing {
namespace {

namespace fs = std::filesystem;
using platform::kAttrArchive;
using platform::kAttrDirectory;
using platform::kAttrHidden;
using platform::kInvalidAttributes;

std::map<std::string, std::uint32_t> Listed(const std::string& folder) {
    std::map<std::string, std::uint32_t> listed;
    EXPECT_TRUE(platform::ListFolder(folder, [&](const platform::FolderEntry& entry) {
        listed[entry.Name] = entry.Attributes;
        return true;
    }));
    return listed;
}

// Each entry's kind, from the listing for a file or folder and through a link for a link; many
// files after the first, as a large folder of documents holds them.
TEST(ListFolder, GivesEachEntrysKindAndWhetherItIsHidden) {
    ScratchFolder folder;
    std::map<std::string, std::uint32_t> expected;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "报告" + std::to_string(i) + ".docx";
        folder.Write(name);
        expected[name] = kAttrArchive;
    }
    folder.Write(".hidden.doc");
    expected[".hidden.doc"] = kAttrArchive | kAttrHidden;
    folder.MakeFolder("sub");
    expected["sub"] = kAttrDirectory;
    folder.MakeFolder(".cache");
    expected[".cache"] = kAttrDirectory | kAttrHidden;
    fs::create_directory_symlink(folder.Path("sub"), folder.Path("linked"));
    expected["linked"] = kAttrDirectory;
    fs::create_symlink(folder.Path("报告1.docx"), folder.Path("link.doc"));
    expected["link.doc"] = kAttrArchive;
    fs::create_symlink(folder.Path("missing.doc"), folder.Path("dead.doc"));
    expected["dead.doc"] = kInvalidAttributes;

    const auto listed = Listed(folder.Path());
    ASSERT_EQ(listed.size(), expected.size());
    for (const auto& [name, attributes] : expected) {
        ASSERT_EQ(listed.count(name), 1u) << name;
        if (attributes == kInvalidAttributes) {
            EXPECT_EQ(listed.at(name), kInvalidAttributes) << name;
        } else {
            // The kind and the hidden bit; the read-only bit is not given here.
            EXPECT_EQ(listed.at(name) & (kAttrArchive | kAttrDirectory | kAttrHidden), attributes)
                << name;
        }
    }
    EXPECT_FALSE(platform::ListFolder(folder.Path("missing"),
                                      [](const platform::FolderEntry&) { return true; }));
}

}  // namespace
}  // namespace inkveil::testing
