#include <gtest/gtest.h>

#include "batch/processing_log.h"
#include "fakes/local_time.h"
#include "fakes/temp_folder.h"
#include "platform/code_page.h"

namespace inkveil::testing {
namespace {

TEST(ProcessingLog, LineIsStampTabProcessingEntryErrorDescription) {
    EXPECT_EQ(FormatLogLine(LocalTime(2026, 3, 4, 15, 0, 9), "C:\\a?.doc", "类型不匹配"),
              "2026/3/4 15:00:09\t处理C:\\a?.doc处错：类型不匹配");
    EXPECT_EQ(FormatLogLine(LocalTime(2026, 12, 31, 0, 59, 30), "/d/b.docx", ""),
              "2026/12/31 0:59:30\t处理/d/b.docx处错：");
}

TEST(ProcessingLog, AppendsToEarlierLinesAndCreatesAMissingFile) {
    TempFolder folder;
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
    TempFolder folder;
    const ProcessingLog log;
    EXPECT_NO_THROW(log.WriteLog(folder.Path("missing/x.log"), "/d/1.docx", "一"));
    EXPECT_NO_THROW(log.WriteLog(folder.Path(), "/d/1.docx", "一"));  // a folder
    EXPECT_NO_THROW(log.WriteLog("", "/d/1.docx", "一"));
    EXPECT_FALSE(std::filesystem::exists(FromUtf8(folder.Path("missing"))));
}

TEST(ProcessingLog, LogPathProblemNamesWhyNoLineCouldBeWritten) {
    TempFolder folder;
    EXPECT_EQ(LogPathProblem(folder.Path("missing/x.log")), "文件夹不存在");
    EXPECT_EQ(LogPathProblem(folder.Path()), "这是一个文件夹，不是文件");
    // A writable place: a missing file is not left behind, an existing one is not changed.
    EXPECT_EQ(LogPathProblem(folder.Path("新.log")), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(FromUtf8(folder.Path("新.log"))));
    const std::string earlier = folder.Write("earlier.log", "old line\r\n");
    EXPECT_EQ(LogPathProblem(earlier), std::nullopt);
    EXPECT_EQ(ReadFile(earlier), "old line\r\n");
}

}  // namespace
}  // namespace inkveil::testing
