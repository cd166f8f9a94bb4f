/*
 * Checks the path helpers against names and files whose right answer is known. Fixed-size UTF-16
 * fields go through BytesToString, and literal paths through GetFileFolder. The remaining tests
 * build real files, folders and pipes in a ScratchFolder of their own, so no test relies on what
 * another left behind. The pipe tests are built only outside Windows, since they need mkfifo and
 * non-blocking opens.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "platform/utf8.h"
#include "scratch_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace inkveil::testing {
namespace {

// Lays the name out low byte first in a zero-filled field of size bytes. The default of 520 bytes
// holds 260 code units: a shorter name is followed by zeros, a name of 260 has no zero after it,
// and a longer one is cut. The loop writes a unit only when both its bytes fit.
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
    // The emoji is the pair D83D DE00, stored as 3D D8 00 DE, so this name too has a zero byte
    // that is not its end.
    EXPECT_EQ(platform::BytesToString(NameField(u"\U0001F600.doc")), "\U0001F600.doc");
    // A zero low byte inside a code unit does not end the name: U+0100 is 00 01.
    EXPECT_EQ(platform::BytesToString(NameField(u"\u0100a")), "\u0100a");
    EXPECT_EQ(platform::BytesToString(NameField(u"")), "");
}

TEST(BytesToString, TakesTheWholeFieldWhenNoZeroEndsIt) {
    // 260 units fill all 520 bytes, so the end of the field is the only thing that can stop the
    // reading.
    const std::u16string full(260, u'a');
    EXPECT_EQ(platform::BytesToString(NameField(full)), std::string(260, 'a'));
}

TEST(GetFileFolder, KeepsTheLastSeparator) {
    EXPECT_EQ(platform::GetFileFolder("/docs/a/b.docx"), "/docs/a/");
    EXPECT_EQ(platform::GetFileFolder("/b.docx"), "/");
    // Without a separator the folder is empty, not ".", so folder plus file name still gives back
    // the path that was passed in.
    EXPECT_EQ(platform::GetFileFolder("b.docx"), "");
    EXPECT_EQ(platform::GetFileFolder("/docs/"), "/docs/");
}

TEST(FindFileName, MatchesOneCharacterPerQuestionMark) {
    ScratchFolder folder;
    folder.Write("报告.docx");
    folder.Write("ab.doc");
    // Two question marks match two characters that take six bytes in UTF-8, so the count is by
    // character and not by byte.
    EXPECT_EQ(platform::FindFileName(folder.Path("??.docx")), "报告.docx");
    EXPECT_EQ(platform::FindFileName(folder.Path("?.docx")), "");
    EXPECT_EQ(platform::FindFileName(folder.Path("a?.doc")), "ab.doc");
    // The text after the wildcard has to match to its end: "ab.doc" does not satisfy a pattern
    // that ends in ".docx".
    EXPECT_EQ(platform::FindFileName(folder.Path("a?.docx")), "");
    EXPECT_EQ(platform::FindFileName(folder.Path("missing/?.doc")), "");
    // The folder entries themselves are no result.
    EXPECT_EQ(platform::FindFileName(folder.Path("?")), "");
    EXPECT_EQ(platform::FindFileName(folder.Path("??")), "");
}

TEST(FileStartsWith, ComparesOnlyTheFirstBytes) {
    ScratchFolder folder;
    const std::string_view compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // The file is 608 bytes long and only its first 8 decide the answer.
    EXPECT_TRUE(platform::FileStartsWith(
        folder.Write("旧文档.doc", std::string(compound) + std::string(600, '\0')), compound));
    EXPECT_TRUE(platform::FileStartsWith(folder.Write("exact.doc", compound), compound));
    EXPECT_FALSE(
        platform::FileStartsWith(folder.Write("new.docx", "PK\x03\x04 and more"), compound));
    // Seven right bytes are not enough: a file that ends inside the prefix does not start with it.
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

// One look gives what the library's status gives (kind and error) and, for a regular file only,
// whether it begins with the bytes.
TEST(LookAtPath, GivesTheLibrarysStatusAndTheFirstBytesOfARegularFile) {
    ScratchFolder folder;
    const std::string_view compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    struct Case {
        std::string Path;
        std::string_view Bytes;
        bool StartsWith;
    };
    // The files are made while this list is built, so they all exist before the first look.
    // "exact.doc/below.doc" therefore goes through a regular file as if it were a folder, and the
    // 300-character name is longer than common file systems accept. "not-asked.doc" passes no
    // bytes and expects false, although an empty prefix would match any text.
    const std::vector<Case> cases{
        {folder.Write("旧文档.doc", std::string(compound) + "rest"), compound, true},
        {folder.Write("exact.doc", compound), compound, true},
        {folder.Write("new.docx", "PK\x03\x04 and more"), compound, false},
        {folder.Write("short.doc", compound.substr(0, 7)), compound, false},
        {folder.Write("not-asked.doc", compound), {}, false},
        {folder.MakeFolder("folder.doc"), compound, false},
        {folder.Path("missing.doc"), compound, false},
        {folder.Path("missing/inside.doc"), compound, false},
        {folder.Path("exact.doc/below.doc"), compound, false},
        {folder.Path(std::string(300, 'n') + ".doc"), compound, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path.substr(0, 120));
        std::error_code error;
        // The expected kind and error come from the library at run time, not from constants, as
        // they differ between systems for the paths that cannot be reached.
        const auto status = std::filesystem::status(platform::PathFromUtf8(c.Path), error);
        const platform::PathLook look = platform::LookAtPath(c.Path, c.Bytes);
        EXPECT_EQ(look.Status.type(), status.type());
        EXPECT_EQ(look.Error, error);
        EXPECT_EQ(look.StartsWith, c.StartsWith);
    }
}

#ifndef _WIN32
// A pipe with data in it is a pipe, and its data stays for its reader.
TEST(LookAtPath, LeavesAPipesDataUnread) {
    ScratchFolder folder;
    const std::string pipe = folder.Path("pipe.doc");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reader has to be opened first: a non-blocking open for writing fails with ENXIO while
    // the pipe has no reader.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    // The pipe holds the very bytes that are asked for, so a false StartsWith below can come only
    // from its kind.
    ASSERT_EQ(::write(writer, "PK", 2), 2);
    const platform::PathLook look = platform::LookAtPath(pipe, "PK");
    EXPECT_EQ(look.Status.type(), std::filesystem::file_type::fifo);
    EXPECT_FALSE(look.Error);
    EXPECT_FALSE(look.StartsWith);
    char data[2] = {};
    // Had the look taken the two bytes, this non-blocking read would return -1 instead of 2.
    EXPECT_EQ(::read(reader, data, 2), 2);
    ::close(writer);
    ::close(reader);
}

// A pipe named is not opened: a writer waiting for its reader stays waiting.
TEST(LookAtPath, DoesNotOpenAPipe) {
    ScratchFolder folder;
    const std::string pipe = folder.Path("pipe.docx");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> opened{false};
    std::thread writer([&] {
        const int fd = ::open(pipe.c_str(), O_WRONLY);  // until a reader opens the pipe
        opened = true;
        if (fd >= 0)
            ::close(fd);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the writer waits
    const platform::PathLook look = platform::LookAtPath(pipe, "PK");
    // From here to the join the checks are EXPECT, not ASSERT: leaving the test early would
    // destroy a joinable thread, which ends the whole program.
    EXPECT_EQ(look.Status.type(), std::filesystem::file_type::fifo);
    EXPECT_FALSE(look.StartsWith);
    // Gives the writer time to wake and set the flag, in case the look did open the pipe.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(opened);
    // Must come after the check of the flag and before the join, which would otherwise wait
    // forever. O_NONBLOCK keeps this open from blocking if the writer has already gone.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // lets the writer go
    writer.join();
    if (reader >= 0)
        ::close(reader);
}
#endif

}  // namespace
}  // namespace inkveil::testing
