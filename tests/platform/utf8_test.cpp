#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "scratch_folder.h"

namespace inkveil::testing {
namespace {

std::string Encoded(char32_t c) {
    std::string out;
    platform::AppendUtf8(out, c);
    return out;
}

TEST(Utf8, EncodesEveryLengthAndReplacesWhatItCannotCarry) {
    struct Case {
        char32_t CodePoint;
        std::string Bytes;
    };
    const std::vector<Case> cases = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {U'é', "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {U'中', "\xE4\xB8\xAD"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0x10000, "\xF0\x90\x80\x80"},
        {U'\U00020BB7', "\xF0\xA0\xAE\xB7"},  // 𠮷, outside the Basic Multilingual Plane
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},  // surrogates have no UTF-8 form
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.CodePoint));
        EXPECT_EQ(Encoded(c.CodePoint), c.Bytes);
        // What was carried comes back; what was replaced comes back as the replacement.
        const bool replaced = c.Bytes == "\xEF\xBF\xBD";
        EXPECT_EQ(platform::DecodeUtf8(c.Bytes),
                  std::u32string(1, replaced ? U'\uFFFD' : c.CodePoint));
    }
}

TEST(Utf8, DecodesEachMalformedByteAsOneReplacement) {
    struct Case {
        std::string Bytes;
        std::u32string Text;
    };
    const std::vector<Case> cases = {
        {"水印 \xF0\x9F\x98\x80", U"水印 \U0001F600"},
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong "/"
        {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},            // overlong, three bytes
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"a\x80z", U"a\uFFFDz"},                            // a lone continuation byte
        {"a\xE4\xB8z", U"a\uFFFD\uFFFDz"},                  // cut short before another character
        {"a\xE4\xB8", U"a\uFFFD\uFFFD"},                    // cut short by the end
        {"\xF8\x88\x80\x80\x80", std::u32string(5, U'\uFFFD')},  // no lead byte of UTF-8
        {"\xB1\xA8\xB8\xE6", U"\uFFFD\uFFFD\uFFFD\uFFFD"},       // 报告 in GBK
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bytes);
        EXPECT_EQ(platform::DecodeUtf8(c.Bytes), c.Text);
    }
}

TEST(Utf8, PairsUtf16SurrogatesAndReplacesLoneOnes) {
    struct Case {
        std::u16string Units;
        std::string Bytes;
    };
    const std::vector<Case> cases = {
        {u"报告.docx", "报告.docx"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {std::u16string(1, 0xD83D), "\xEF\xBF\xBD"},  // high at the end
        {std::u16string{0xD83D, u'a'},
         "\xEF\xBF\xBD"
         "a"},  // high before no low
        {std::u16string{0xDE00, u'a'},
         "\xEF\xBF\xBD"
         "a"},                                                         // low without high
        {std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // the wrong order
        {std::u16string{0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bytes);
        EXPECT_EQ(platform::Utf8FromUtf16(c.Units), c.Bytes);
    }
}

TEST(Utf8, NamesFilesWithChineseAndFourByteNames) {
    struct Case {
        std::string Utf8;
        std::wstring Native;  // what Windows is given
    };
    const std::vector<Case> cases = {
        {"报告 2026.docx", L"报告 2026.docx"},
        {"绝密 ✓.doc", L"绝密 ✓.doc"},
        {"\xF0\xA0\xAE\xB7野家.docx", L"\U00020BB7野家.docx"},
    };
    ScratchFolder folder;
    const std::filesystem::path base = platform::PathFromUtf8(folder.Path());
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Utf8);
        const std::filesystem::path name = platform::PathFromUtf8(c.Utf8);
#ifdef _WIN32
        EXPECT_EQ(name.native(), c.Native);
#else
        EXPECT_EQ(name.native(), c.Utf8);
#endif
        EXPECT_EQ(platform::Utf8FromPath(name), c.Utf8);
        std::ofstream(base / name) << "x";
        expected.push_back(c.Utf8);
    }
    // The names as the system lists them are the ones given.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(base))
        found.push_back(platform::Utf8FromPath(entry.path().filename()));
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

#ifndef _WIN32
TEST(Utf8, KeepsThePosixBytesOfANameThatIsNotUtf8) {
    // A name written in another encoding (报告 in GBK, as old archives unpack) still opens.
    ScratchFolder folder;
    const std::string name = "\xB1\xA8\xB8\xE6.doc";
    const std::filesystem::path path = platform::PathFromUtf8(folder.Path(name));
    std::ofstream(path) << "x";
    EXPECT_EQ(path.filename().native(), name);
    EXPECT_EQ(platform::Utf8FromPath(path), folder.Path(name));
    std::vector<std::string> found;
    for (const auto& entry :
         std::filesystem::directory_iterator(platform::PathFromUtf8(folder.Path())))
        found.push_back(platform::Utf8FromPath(entry.path().filename()));
    EXPECT_EQ(found, std::vector<std::string>{name});
}
#else
TEST(Utf8, RefusesAPathThatIsNotUtf8OnWindows) {
    EXPECT_THROW(platform::PathFromUtf8("\xB1\xA8\xB8\xE6.doc"), std::filesystem::filesystem_error);
}
#endif

}  // namespace
}  // namespace inkveil::testing
