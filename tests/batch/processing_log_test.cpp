/*
 * Checks how a failure becomes a line of the log: the text FormatLogLine builds, the escaping that
 * keeps it to one line, the bytes WriteLog appends, and the reason LogPathProblem gives when a
 * path cannot take a line. ProcessingLog gets its clock as a function, so the expected stamps are
 * fixed. File contents are compared after ToSystemCodePage, because the log is not kept in UTF-8
 * as such.
 */
#include <gtest/gtest.h>

#include "batch/processing_log.h"
#include "fakes/local_time.h"
#include "platform/code_page.h"
#include "platform/utf8.h"
#include "scratch_folder.h"

namespace inkveil::testing {
namespace {

TEST(ProcessingLog, LineIsStampTabProcessingEntryErrorDescription) {
    // Month, day and hour are not padded, minutes and seconds are: hour 15, minute 0, second 9
    // gives 15:00:09, and hour 0 below stays a single 0.
    EXPECT_EQ(FormatLogLine(LocalTime(2026, 3, 4, 15, 0, 9), "C:\\a?.doc", "类型不匹配"),
              "2026/3/4 15:00:09\t处理C:\\a?.doc处错：类型不匹配");
    EXPECT_EQ(FormatLogLine(LocalTime(2026, 12, 31, 0, 59, 30), "/d/b.docx", ""),
              "2026/12/31 0:59:30\t处理/d/b.docx处错：");
}

// A name or description cannot break the line or forge another: control characters, the C1
// range and the Unicode line separators are written out; everything else stays as it is.
TEST(ProcessingLog, ControlCharactersAreWrittenOut) {
    EXPECT_EQ(FormatLogLine(LocalTime(2026, 3, 4, 15, 0, 9), "/d/a\nb\r\x1B[2J.docx", "行1\n行2"),
              "2026/3/4 15:00:09\t处理/d/a\\nb\\r\\x1B[2J.docx处错：行1\\n行2");
    // U+00A0 lies just past the C1 range and stays, and so does a backslash, which is not doubled.
    EXPECT_EQ(EscapeControlCharacters("\t\x7F\u0085\u2028\u2029\u00A0报告\\"),
              "\\t\\x7F\\u0085\\u2028\\u2029\u00A0报告\\");
}

TEST(ProcessingLog, AppendsToEarlierLinesAndCreatesAMissingFile) {
    ScratchFolder folder;
    const ProcessingLog log([] { return LocalTime(2026, 1, 2, 3, 4, 5); });
    const std::string path = folder.Path("日志.log");
    log.WriteLog(path, "/d/1.docx", "一");
    log.WriteLog(path, "/d/2.docx", "二");
    EXPECT_EQ(ReadFile(path),
              platform::ToSystemCodePage("2026/1/2 3:04:05\t处理/d/1.docx处错：一\r\n2026/1/2 "
                                         "3:04:05\t处理/d/2.docx处错：二\r\n"));

    const std::string earlier = folder.Write("earlier.log", "old line\r\n");
    log.WriteLog(earlier, "/d/3.docx", "三");
    EXPECT_EQ(
        ReadFile(earlier),
        "old line\r\n" + platform::ToSystemCodePage("2026/1/2 3:04:05\t处理/d/3.docx处错：三\r\n"));
}

TEST(ProcessingLog, AFailureToWriteIsSwallowed) {
    ScratchFolder folder;
    const ProcessingLog log;
    EXPECT_NO_THROW(log.WriteLog(folder.Path("missing/x.log"), "/d/1.docx", "一"));
    EXPECT_NO_THROW(log.WriteLog(folder.Path(), "/d/1.docx", "一"));  // a folder
    // An empty path counts as one more failure to write, and the attempt on a missing folder must
    // not create that folder.
    EXPECT_NO_THROW(log.WriteLog("", "/d/1.docx", "一"));
    EXPECT_FALSE(std::filesystem::exists(platform::PathFromUtf8(folder.Path("missing"))));
}

TEST(ProcessingLog, LogPathProblemNamesWhyNoLineCouldBeWritten) {
    ScratchFolder folder;
    EXPECT_EQ(LogPathProblem(folder.Path("missing/x.log")), "文件夹不存在");
    EXPECT_EQ(LogPathProblem(folder.Path()), "这是一个文件夹，不是文件");
    // A writable place: a missing file is not left behind, an existing one is not changed.
    EXPECT_EQ(LogPathProblem(folder.Path("新.log")), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(platform::PathFromUtf8(folder.Path("新.log"))));
    const std::string earlier = folder.Write("earlier.log", "old line\r\n");
    EXPECT_EQ(LogPathProblem(earlier), std::nullopt);
    EXPECT_EQ(ReadFile(earlier), "old line\r\n");
}

}  // namespace
}  // namespace inkveil::testing
