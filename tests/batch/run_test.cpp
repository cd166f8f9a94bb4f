/*
 * Drives RunBatch against fakes and checks what a run leaves behind: the calls the Recorder saw,
 * the lines the RecordingView wrote down, the Saved and Closed flags of the fake documents, and
 * the log file. The fixture makes real files and registers them with the Recorder, then Run hands
 * the list to RunBatch with a clock that stands still. Failures are set up with FailAt before Run.
 * Both ways of running are covered: one instance shared by the list and, with InstancePerDocument,
 * one for each document.
 */
#include <gtest/gtest.h>

#include "batch/batch_run.h"
#include "fakes/local_time.h"
#include "fakes/recording_word.h"
#include "platform/code_page.h"
#include "platform/utf8.h"
#include "recording_view.h"
#include "scratch_folder.h"

namespace inkveil::testing {
namespace {

class RunTest : public ::testing::Test {
  protected:
    // Real files, so that the run can read their attributes; the fake opens them by path.
    std::vector<std::string> MakeDocuments(int count) {
        std::vector<std::string> entries;
        for (int i = 1; i <= count; ++i) {
            entries.push_back(folder.Write("doc" + std::to_string(i) + ".docx"));
            // Indexing the map is enough to add an entry under the file's path, which makes the
            // document known to the fake.
            recorder.Documents[entries.back()];
        }
        return entries;
    }

    void Run(const std::vector<std::string>& entries, BatchOptions options = {}) {
        RunBatch(request, entries, view, factory, options,
                 ProcessingLog([] { return LocalTime(2026, 12, 22, 9, 5, 7); }));
    }

    // The result starts with the line searched for, not the one after it, and is empty if that
    // line was not shown.
    std::vector<std::string> ViewShownAfter(const std::string& first) const {
        const auto it = std::find(view.Shown.begin(), view.Shown.end(), first);
        return {it, view.Shown.end()};
    }

    // The order of these members matters: factory refers to recorder, and the initializer of
    // request calls folder.Path, so both must be built first.
    ScratchFolder folder;
    Recorder recorder;
    FakeFactory factory{recorder};
    RecordingView view;
    JobRequest request = [this] {
        JobRequest r;
        r.settings.Operation = Operation::RemoveWatermarks;
        r.settings.LogPath = folder.Path("Inkveil.log");
        return r;
    }();
};

TEST_F(RunTest, ConfiguresOneInstanceThenOpensAppliesAndSavesEachDocument) {
    const auto entries = MakeDocuments(2);
    Run(entries);
    const std::vector<std::string> configuration = {
        "CreateObject(Word.Application)",
        "Application.Options.CheckGrammarAsYouType = false",
        "Application.Options.CheckGrammarWithSpelling = false",
        "Application.Options.SaveNormalPrompt = false",
        "Application.Options.SuggestSpellingCorrections = false",
        "Application.Options.CheckSpellingAsYouType = false",
        "Application.ScreenUpdating = false",
        "Application.AutomationSecurity = 3",
        "Application.DisplayAlerts = 0",
    };
    // The nine configuration calls take positions 0 to 8 of the list, which is why each Open below
    // must be found at a position above 8.
    EXPECT_EQ(std::vector<std::string>(recorder.Calls.begin(), recorder.Calls.begin() + 9),
              configuration);
    for (const auto& entry : entries) {
        // Each search starts where the one before it ended, so a call found here belongs to this
        // document and not to an earlier one.
        const int open = recorder.IndexOf("Documents.Open(" + entry + ", )");
        const int pass = recorder.IndexOf("Background.Fill.Visible = false", open);
        const int password = recorder.IndexOf("Document.Password = ", pass);
        const int close = recorder.IndexOf("Document.Close(true)", password);
        EXPECT_GT(open, 8);
        EXPECT_GT(pass, open);
        EXPECT_GT(close, password);
        EXPECT_TRUE(recorder.Documents[entry].Saved);
    }
    EXPECT_EQ(recorder.InstancesCreated, 1);
    EXPECT_EQ(recorder.Calls.back(), "Application.Quit");
    EXPECT_EQ(recorder.CountOf("Application.Quit"), 1);

    // The buttons come back before the closing message, the log box after it, because the offer to
    // open the log falls between the two when something failed.
    const std::vector<std::string> shown = {
        "enable: CmdDo off",
        "enable: CmbScale off",
        "enable: txtLog off",
        "wait: on",
        "progress: 正在处理第1个文件",
        "progress: 正在处理第2个文件",
        "wait: off",
        "enable: CmdDo on",
        "enable: CmbScale on",
        "message: 处理完毕！",
        "progress: 处理完毕！",
        "enable: txtLog on",
    };
    EXPECT_EQ(view.Shown, shown);
    // A run without failures creates no log and offers nothing.
    EXPECT_FALSE(std::filesystem::exists(platform::PathFromUtf8(request.settings.LogPath)));
}

TEST_F(RunTest, AFailingDocumentIsLoggedLeftUnsavedAndTheRunGoesOn) {
    const auto entries = MakeDocuments(4);
    // The 2 picks the second such call, which belongs to entries[1], so the documents before and
    // after it are still saved.
    recorder.FailAt("Background.Fill.Visible = false", "该对象不能设置背景", 2);
    recorder.FailAt("Documents.Open(" + entries[3] + ", )", "该文档受密码保护");
    Run(entries);

    EXPECT_TRUE(recorder.Documents[entries[0]].Saved);
    EXPECT_TRUE(recorder.Documents[entries[1]].Closed);
    EXPECT_FALSE(recorder.Documents[entries[1]].Saved);
    EXPECT_TRUE(recorder.Documents[entries[2]].Saved);
    // Opening failed here, so there was no document to close, unlike entries[1], which was opened
    // and then closed without saving.
    EXPECT_FALSE(recorder.Documents[entries[3]].Closed);
    EXPECT_EQ(ReadFile(request.settings.LogPath),
              platform::ToSystemCodePage(
                  "2026/12/22 9:05:07\t处理" + entries[1] + "处错：该对象不能设置背景\r\n" +
                  "2026/12/22 9:05:07\t处理" + entries[3] + "处错：该文档受密码保护\r\n"));
    EXPECT_EQ(ViewShownAfter("message: 处理完毕！"),
              (std::vector<std::string>{
                  "message: 处理完毕！", "progress: 处理完毕！",
                  "question: 日志文件记录了处理过程中发生的异常，\r\n是否查看日志文件？",
                  "open log: " + request.settings.LogPath, "enable: txtLog on"}));
}

TEST_F(RunTest, TheFirstFailureIsReportedEvenWhenClosingFailsToo) {
    const auto entries = MakeDocuments(1);
    // The first failure comes after the watermark pass, the second while the document is closed
    // without saving. The log must hold the first reason alone, since the second would hide the
    // cause.
    recorder.FailAt("Document.Password = ", "只读属性");
    recorder.FailAt("Document.Close(false)", "无法关闭");
    // Declining the offer must leave the log unopened, which the count of 0 below checks.
    view.AnswerOk = false;
    Run(entries);
    EXPECT_EQ(
        ReadFile(request.settings.LogPath),
        platform::ToSystemCodePage("2026/12/22 9:05:07\t处理" + entries[0] + "处错：只读属性\r\n"));
    EXPECT_EQ(
        std::count(view.Shown.begin(), view.Shown.end(), "open log: " + request.settings.LogPath),
        0);
}

TEST_F(RunTest, AMissingFileIsLoggedWithoutOpening) {
    // The path is named but no file is written there, so the run has to notice this itself before
    // it asks for the document to be opened. IndexOf gives -1 for a call that was not made.
    const std::vector<std::string> entries = {folder.Path("gone.docx")};
    Run(entries);
    EXPECT_EQ(recorder.IndexOf("Documents.Open(" + entries[0] + ", )"), -1);
    EXPECT_NE(
        ReadFile(request.settings.LogPath).find(platform::ToSystemCodePage("处错：文件未找到")),
        std::string::npos);
}

TEST_F(RunTest, ALogThatCannotBeWrittenStillGivesTheOffer) {
    const auto entries = MakeDocuments(1);
    recorder.FailAt("Background.Fill.Visible = false", "失败");
    // The folder does not exist, so the line is lost, yet the offer depends on a document having
    // failed and not on the log having been written.
    request.settings.LogPath = folder.Path("no such folder/Inkveil.log");
    Run(entries);
    EXPECT_FALSE(std::filesystem::exists(platform::PathFromUtf8(folder.Path("no such folder"))));
    EXPECT_NE(std::find(view.Shown.begin(), view.Shown.end(),
                        "question: 日志文件记录了处理过程中发生的异常，\r\n是否查看日志文件？"),
              view.Shown.end());
}

TEST_F(RunTest, TheTenthCaptionHasNoSpaces) {
    Run(MakeDocuments(10));
    EXPECT_NE(std::find(view.Shown.begin(), view.Shown.end(), "progress: 正在处理第10个文件"),
              view.Shown.end());
}

TEST_F(RunTest, WithKingsoftEachDocumentHasItsOwnInstanceQuitBeforeTheNext) {
    const auto entries = MakeDocuments(3);
    Run(entries, {.InstancePerDocument = true});
    EXPECT_EQ(recorder.InstancesCreated, 3);
    EXPECT_EQ(recorder.CountOf("Application.Quit"), 3);
    // Moves to the Quit of the previous document, so the next CreateObject must come after it and
    // two instances cannot overlap.
    int at = 0;
    for (const auto& entry : entries) {
        const int created = recorder.IndexOf("CreateObject(Word.Application)", at);
        const int open = recorder.IndexOf("Documents.Open(" + entry + ", )", created);
        const int quit = recorder.IndexOf("Application.Quit", open);
        ASSERT_GE(created, 0);
        ASSERT_GT(open, created);
        ASSERT_GT(quit, open);
        at = quit;
    }
}

TEST_F(RunTest, AnInstanceThatCannotBeMadeIsReported) {
    const auto entries = MakeDocuments(2);
    recorder.RefuseCreate = true;
    Run(entries);
    // The shared instance is made before any control is switched off, so the message is the one
    // thing shown and there is nothing to restore.
    EXPECT_EQ(
        view.Shown,
        (std::vector<std::string>{"message: 无法启动文字处理程序：ActiveX 部件不能创建对象"}));

    // With an instance per document, every document fails on its own.
    view.Shown.clear();
    Run(entries, {.InstancePerDocument = true});
    const std::string log = ReadFile(request.settings.LogPath);
    // Creation is tried anew for each document, so the log must hold the same reason once under
    // either path.
    for (const auto& entry : entries) {
        EXPECT_NE(log.find(platform::ToSystemCodePage(entry + "处错：ActiveX 部件不能创建对象")),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace inkveil::testing
