#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/paths.h"
#include "scratch_folder.h"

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

}  // namespace
}  // namespace inkveil::testing
