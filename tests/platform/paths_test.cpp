#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "scratch_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace inkveil::testing {
namespace {

std::vector<std::uint8_t> NameField(const std::u16string& name, std::size_t size = 520) {
    std::vector<std::uint8_t> field(size, 0);
    for (std::size_t i = 0; i < name.size() && 2 * i + 1 < size; ++i) {
        field[2 * i] = static_cast<std::uint8_t>(name[i] & 0xFF);
        field[2 * i + 1] = static_cast<std::uint8_t>(name[i] >> 8);
    }
    return field;
}

TEST(BytesToString, StopsAtTheFirstZeroCodeUnit) {
    EXPECT_EQ(platform::BytesToString(NameField(u"report.doc")), "report.doc");
    EXPECT_EQ(platform::BytesToString(NameField(u"报告 2026.docx")), "报告 2026.docx");
    EXPECT_EQ(platform::BytesToString(NameField(u"\U0001F600.doc")), "\U0001F600.doc");
    // A zero low byte inside a code unit does not end the name: U+0100 is 00 01.
    EXPECT_EQ(platform::BytesToString(NameField(u"\u0100a")), "\u0100a");
    EXPECT_EQ(platform::BytesToString(NameField(u"")), "");
}

TEST(BytesToString, TakesTheWholeFieldWhenNoZeroEndsIt) {
    const std::u16string full(260, u'a');
    EXPECT_EQ(platform::BytesToString(NameField(full)), std::string(260, 'a'));
}

TEST(GetFileFolder, KeepsTheLastSeparator) {
    EXPECT_EQ(platform::GetFileFolder("/docs/a/b.docx"), "/docs/a/");
    EXPECT_EQ(platform::GetFileFolder("/b.docx"), "/");
    EXPECT_EQ(platform::GetFileFolder("b.docx"), "");
    EXPECT_EQ(platform::GetFileFolder("/docs/"), "/docs/");
}

TEST(FindFileName, MatchesOneCharacterPerQuestionMark) {
    ScratchFolder folder;
    folder.Write("报告.docx");
    folder.Write("ab.doc");
    EXPECT_EQ(platform::FindFileName(folder.Path("??.docx")), "报告.docx");
    EXPECT_EQ(platform::FindFileName(folder.Path("?.docx")), "");
    EXPECT_EQ(platform::FindFileName(folder.Path("a?.doc")), "ab.doc");
    EXPECT_EQ(platform::FindFileName(folder.Path("a?.docx")), "");
    EXPECT_EQ(platform::FindFileName(folder.Path("missing/?.doc")), "");
    // The folder entries themselves are no result.
    EXPECT_EQ(platform::FindFileName(folder.Path("?")), "");
    EXPECT_EQ(platform::FindFileName(folder.Path("??")), "");
}

TEST(FileStartsWith, ComparesOnlyTheFirstBytes) {
    ScratchFolder folder;
    const std::string_view compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    EXPECT_TRUE(platform::FileStartsWith(
        folder.Write("旧文档.doc", std::string(compound) + std::string(600, '\0')), compound));
    EXPECT_TRUE(platform::FileStartsWith(folder.Write("exact.doc", compound), compound));
    EXPECT_FALSE(
        platform::FileStartsWith(folder.Write("new.docx", "PK\x03\x04 and more"), compound));
    EXPECT_FALSE(
        platform::FileStartsWith(folder.Write("short.doc", compound.substr(0, 7)), compound));
    EXPECT_FALSE(platform::FileStartsWith(folder.Write("empty.doc", ""), compound));
    EXPECT_FALSE(platform::FileStartsWith(folder.Path("missing.doc"), compound));
    EXPECT_FALSE(platform::FileStartsWith(folder.MakeFolder("folder.doc"), compound));
}

#ifndef _WIN32
// A pipe named like a document gives nothing to read: the look at it must not wait for a writer.
TEST(FileStartsWith, DoesNotWaitOnAPipe) {
    ScratchFolder folder;
    const std::string pipe = folder.Path("pipe.doc");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(platform::FileStartsWith(pipe, "PK"));
}
#endif

}  // namespace
}  // namespace inkveil::testing
