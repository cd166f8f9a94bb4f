// Files that are no .docx the engine can work on: opening them fails with a description a
// user can read, and neither they nor their folder change.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "document_run.h"
#include "engine/builtin_engine.h"
#include "saved_document.h"
#include "watermark/document_pass.h"
#include "watermark/word.h"

namespace inkveil::testing {
namespace {

// The iterator gives entries in no set order, so the names are sorted to make two listings
// comparable with ==. Only the folder's direct entries are listed, by name and not by content.
std::vector<std::string> FolderListing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// True when the UTF-8 text holds a character of the CJK Unified Ideographs block.
bool HasChineseCharacter(const std::string& text) {
    // The bound keeps the two reads past i inside the string, so a text of fewer than three bytes
    // never enters the loop.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The block lies wholly in three-byte sequences, whose lead byte is 0xE0 to 0xEF.
        // Continuation bytes start with the bits 10 and fail this test, so stepping one byte at a
        // time cannot match in the middle of a character.
        if ((lead & 0xF0) == 0xE0) {
            // For 中, the bytes E4 B8 AD give 0x4000 | 0xE00 | 0x2D = 0x4E2D, which is inside the
            // range.
            const unsigned code = ((lead & 0x0Fu) << 12) |
                                  ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                                  (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            if (code >= 0x4E00 && code <= 0x9FFF) {
                return true;
            }
        }
    }
    return false;
}

// Opens a copy of a bad input; returns the description of the failure, "" when it opened.
std::string OpenFailure(const std::filesystem::path& file) {
    const auto application = engine::MakeBuiltinEngineFactory()->Create(word::kWordProgId);
    std::string description;
    try {
        application->Documents()->Open(file.string(), "")->Close(false);
    } catch (const word::AutomationError& error) {
        // Only this error type counts as a failed opening; another exception leaves the function
        // and fails the test.
        description = error.what();
    }
    application->Quit();
    return description;
}

// The parameter is a file name in the fixtures' "bad" folder.
class BadInputDocuments : public ::testing::TestWithParam<std::string> {};

TEST_P(BadInputDocuments, OpenFailsWithADescriptionAndWritesNothing) {
    ScratchFolder folder("bad-input");
    const auto copy = folder.Root() / GetParam();
    std::filesystem::copy_file(FixturesDir() / "bad" / GetParam(), copy);
    // Bytes and listing must be taken before the opening, as they are the state it is compared
    // with. The listing would also show a temporary or lock file left beside the copy.
    const std::string bytes = ReadFile(copy);
    const auto listing = FolderListing(folder.Root());

    const std::string description = OpenFailure(copy);
    EXPECT_FALSE(description.empty()) << GetParam() << " opened";
    EXPECT_TRUE(HasChineseCharacter(description)) << description;
    EXPECT_TRUE(ReadFile(copy) == bytes) << GetParam() << " changed";
    EXPECT_EQ(FolderListing(folder.Root()), listing);
}

INSTANTIATE_TEST_SUITE_P(Files, BadInputDocuments,
                         ::testing::Values("empty.docx", "not_a_zip.docx", "truncated.docx",
                                           "not_a_package.docx", "encrypted.docx", "legacy.doc",
                                           "legacy_renamed.docx", "zip_bomb.docx",
                                           "zip_bomb_lying.docx"),
                         [](const auto& tested) {
                             // Test names may not hold a dot, so "legacy.doc" becomes
                             // "legacy_doc".
                             std::string name = tested.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(BadInputDescriptions, EachKindOfFileIsToldApart) {
    // The set merges equal descriptions, so its size reaches the number of kinds only when no two
    // of them share one.
    std::set<std::string> descriptions;
    const std::vector<std::string> kinds = {"empty.docx", "not_a_zip.docx", "truncated.docx",
                                            "encrypted.docx", "legacy.doc"};
    for (const auto& kind : kinds) {
        descriptions.insert(OpenFailure(FixturesDir() / "bad" / kind));
    }
    EXPECT_EQ(descriptions.size(), kinds.size());
    // A file that opened would add "" as one more distinct entry, which the size check alone would
    // let pass.
    EXPECT_EQ(descriptions.count(""), 0u);
}

TEST(UnsavedDocuments, ClosingWithoutSavingWritesNothing) {
    ScratchFolder folder("unsaved");
    const auto copy = folder.Root() / "first_page.docx";
    std::filesystem::copy_file(FixturesDir() / "first_page.docx", copy);
    const std::string bytes = ReadFile(copy);
    const auto application = engine::MakeBuiltinEngineFactory()->Create(word::kWordProgId);
    const auto document = application->Documents()->Open(copy.string(), "");
    // The operation gives the open document something to lose; without it, closing unsaved would
    // prove nothing.
    ApplyOperation(*application, *document, TextWatermarkJob(Layout::Diagonal));
    document->Close(false);
    application->Quit();
    EXPECT_TRUE(ReadFile(copy) == bytes);
    EXPECT_EQ(FolderListing(folder.Root()), std::vector<std::string>{"first_page.docx"});
}

}  // namespace
}  // namespace inkveil::testing
