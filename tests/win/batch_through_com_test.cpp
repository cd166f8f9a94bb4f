// Whole runs of the batch driver through the COM adapter and the fake "Word.Application".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "attributes.h"
#include "batch/batch_run.h"
#include "chinese_system.h"
#include "fake_word_registration.h"
#include "fakes/local_time.h"
#include "platform/file_attributes.h"
#include "recording_view.h"
#include "scratch_folder.h"
#include "winword/word_com.h"

namespace inkveil::testing {
namespace {

// Each test writes files into a scratch folder, adjusts request_ where it needs to, calls Run once
// and then compares the calls the fake server wrote to its journal with those expected. A journal
// line starts with the number of the application instance and carries each argument with its
// variant type, so the tests check the order of calls, the values and the COM types together. The
// log file and the messages kept by view_ show the rest of a run's outcome. Settings, injected
// failures and changes to the registration must be in place before Run, because the whole batch
// happens inside that call.
std::string OpenCall(int instance, const std::string& path) {
    return std::to_string(instance) + " Documents.Open call(BSTR:\"" + path +
           "\", MISSING, MISSING, MISSING, BSTR:\"\")";
}

// Gives the first match only, and lines.size() when there is none. Callers compare the result with
// the size, or with a position already known to be valid, before they trust it.
std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// The fixture's request removes watermarks by default; tests of other operations overwrite the
// settings before they call Run.
class BatchThroughComTest : public ::testing::Test {
  protected:
    // Entries come back in the order of names, which lets a test pair entries[0] with the first
    // document the run opens.
    std::vector<std::string> MakeDocuments(const std::vector<std::string>& names) {
        std::vector<std::string> entries;
        for (const std::string& name : names) {
            entries.push_back(folder_.Write(name));
        }
        return entries;
    }

    // The factory lives only as long as this call, so what a test reads afterwards, such as the
    // count of live objects, is the state once the run has let go of it.
    void Run(const std::vector<std::string>& entries, bool instancePerDocument = false) {
        const auto factory = winword::MakeWordComFactory();
        RunBatch(request_, entries, view_, *factory, BatchOptions{instancePerDocument},
                 ProcessingLog([] { return LocalTime(2026, 12, 22, 9, 5, 7); }));
    }

    // Declared first, so the fake server is registered before the other members exist and goes
    // away after them.
    FakeWordRegistration registration_;
    ScratchFolder folder_;
    RecordingView view_;
    // The initializer calls folder_.Path, so folder_ has to stay declared above request_: members
    // are initialized in order of declaration.
    JobRequest request_ = [this] {
        JobRequest request;
        request.settings.Operation = Operation::RemoveWatermarks;
        request.settings.LogPath = folder_.Path("处理日志.log");
        return request;
    }();
};

TEST_F(BatchThroughComTest, OneInstanceIsConfiguredEveryDocumentOpenedAndSavedThenItQuits) {
    const auto entries = MakeDocuments({"一.doc", "报告 2024.docx"});
    Run(entries);

    const auto journal = FakeWordRegistration::Journal();
    const std::vector<std::string> configuration = {
        "1 Application create",
        "1 Application.Options get()",
        "1 Options.CheckGrammarAsYouType put(BOOL:0)",
        "1 Options.CheckGrammarWithSpelling put(BOOL:0)",
        "1 Options.SaveNormalPrompt put(BOOL:0)",
        "1 Options.SuggestSpellingCorrections put(BOOL:0)",
        "1 Options.CheckSpellingAsYouType put(BOOL:0)",
        "1 Application.ScreenUpdating put(BOOL:0)",
        "1 Application.AutomationSecurity put(I4:3)",
        "1 Application.DisplayAlerts put(I4:0)",
    };
    // Guards the begin() + 10 below, which would run past the end of a shorter journal. That 10
    // has to match the number of lines in configuration.
    ASSERT_GT(journal.size(), configuration.size());
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 10), configuration);

    std::size_t previousClose = 0;
    for (const std::string& entry : entries) {
        const std::size_t open = IndexOf(journal, OpenCall(1, entry));
        ASSERT_LT(open, journal.size()) << entry;
        EXPECT_GT(open, previousClose);
        // Both documents produce the same password and close lines, so each search starts from
        // this document's open. If the password line is missing, the next search starts at the end
        // and the check on close fails too.
        const auto password = std::find(journal.begin() + static_cast<long>(open), journal.end(),
                                        "1 Document.Password put(BSTR:\"\")");
        // -1 is Word's wdSaveChanges; a document closed with 0 is not saved.
        const auto close = std::find(password, journal.end(), "1 Document.Close call(I4:-1)");
        EXPECT_NE(close, journal.end()) << entry;
        previousClose = static_cast<std::size_t>(close - journal.begin());
    }
    EXPECT_EQ(FakeWordRegistration::JournalLinesWith("Application create").size(), 1u);
    EXPECT_EQ(journal.back(), "1 Application.Quit call()");
    EXPECT_EQ(FakeWordLiveObjects(), 0) << "every object of the run is released";
    EXPECT_EQ(ReadFileIfAny(request_.settings.LogPath), "") << "no failure, no log";
}

// The log's line in code page 936.
class BatchThroughComOnChineseSystemTest : public BatchThroughComTest {
  protected:
    // The bytes expected in the log are those of code page 936, so the requirement sits in this
    // derived fixture and the tests of the base class run without it.
    void SetUp() override { RequireChineseSystem(); }
};

TEST_F(BatchThroughComOnChineseSystemTest,
       AFailingCallIsLoggedWithTheServersDescriptionAndTheRunGoesOn) {
    // The failing document comes first, so that the second one shows the run continuing.
    const auto entries = MakeDocuments({"坏.doc", "好.doc"});
    // Removing the watermarks of the first document fails at the background's fill.
    FakeWordFailCall("FillFormat.Visible", 1, "文档已损坏", static_cast<long>(0x800A1066));
    Run(entries);

    // The failed document is closed without saving, the next one is processed and saved.
    EXPECT_EQ(
        FakeWordRegistration::JournalLinesWith("Document.Close"),
        (std::vector<std::string>{"1 Document.Close call(I4:0)", "1 Document.Close call(I4:-1)"}));
    // Both closes and the quit carry instance 1: the failure does not make the run start another
    // application.
    EXPECT_EQ(FakeWordRegistration::Journal().back(), "1 Application.Quit call()");
    // One line, in code page 936: the time, a tab, "处理", the entry, "处错：", the description.
    const std::string line = ReadFile(request_.settings.LogPath);
    // Cutting at the tab drops the time. The comparison then runs to the end of the file, so a
    // second log line would fail it as well. folder_.Path() goes in unconverted, which matches
    // only if its bytes are the same in UTF-8 and code page 936, as they are for ASCII.
    EXPECT_EQ(line.substr(line.find('\t')), "\t\xB4\xA6\xC0\xED" + folder_.Path() +
                                                "\\\xBB\xB5.doc\xB4\xA6\xB4\xED\xA3\xBA"
                                                "\xCE\xC4\xB5\xB5\xD2\xD1\xCB\xF0\xBB\xB5\r\n");
    EXPECT_NE(std::find(view_.Shown.begin(), view_.Shown.end(),
                        "question: 日志文件记录了处理过程中发生的异常，\r\n是否查看日志文件？"),
              view_.Shown.end());
}

TEST_F(BatchThroughComTest, EntriesAreResolvedAndUnlockedBeforeTheyAreOpenedAndLockedAfter) {
    // A read-only document, and one whose Thai letter the list holds as "?" (code page 936).
    const std::string readOnly = WithAttributes(folder_.Write("只读.doc"), platform::kAttrReadOnly);
    const std::string real = WithAttributes(folder_.Write("报告ก.doc"), platform::kAttrReadOnly);
    // Windows allows no "?" in a file name, so this path cannot exist as written. The run has to
    // find the real file, and the Open call must carry that file's name.
    const std::string listed = folder_.Path("报告?.doc");
    Run({readOnly, listed});

    EXPECT_EQ(FakeWordRegistration::JournalLinesWith("Documents.Open"),
              (std::vector<std::string>{OpenCall(1, readOnly), OpenCall(1, real)}));
    // The read-only attribute is given back once each document is done.
    for (const std::string& path : {readOnly, real}) {
        EXPECT_NE(platform::GetFileAttributes(path) & platform::kAttrReadOnly, 0u) << path;
    }
    EXPECT_EQ(ReadFileIfAny(request_.settings.LogPath), "");
}

TEST_F(BatchThroughComTest, WithoutARegisteredWordProcessorNothingIsProcessed) {
    // The fixture has already registered the fake, so the test takes the registration away again
    // before the run.
    FakeWordRegistration::Unregister();
    Run(MakeDocuments({"a.doc"}));
    ASSERT_FALSE(view_.Shown.empty());
    const std::string& message = view_.Shown.front();
    EXPECT_EQ(message.rfind("message: ", 0), 0u) << message;
    EXPECT_NE(message.find("没有安装"), std::string::npos) << message;
    // An empty journal means that not even an application was created.
    EXPECT_EQ(FakeWordRegistration::Journal(), std::vector<std::string>{});
}

TEST_F(BatchThroughComTest, KingsoftGetsAnInstancePerDocumentEachQuitBeforeTheNext) {
    FakeWordSetApplication("11.1.0.9719",
                           "C:\\Users\\user\\AppData\\Roaming\\kingsoft\\office6\\startup",
                           "C:\\Program Files (x86)\\Kingsoft\\WPS Office\\11.1.0.9719\\office6");
    const auto entries = MakeDocuments({"1.doc", "2.doc", "3.doc"});
    // The option is passed explicitly here; the version and paths set above only change what the
    // fake application reports.
    Run(entries, /*instancePerDocument=*/true);

    const auto journal = FakeWordRegistration::Journal();
    std::size_t previousQuit = 0;
    for (int instance = 1; instance <= 3; ++instance) {
        const std::string number = std::to_string(instance);
        const std::size_t create = IndexOf(journal, number + " Application create");
        const std::size_t configured =
            IndexOf(journal, number + " Application.DisplayAlerts put(I4:0)");
        const std::size_t open = IndexOf(journal, OpenCall(instance, entries[instance - 1]));
        const std::size_t close = IndexOf(journal, number + " Document.Close call(I4:-1)");
        const std::size_t quit = IndexOf(journal, number + " Application.Quit call()");
        // Once quit is known to be in the journal, the chain below also proves the other lines
        // present: a missing one would have the journal's size as its index and could not come
        // before quit.
        ASSERT_LT(quit, journal.size()) << "instance " << instance << " quits";
        // The first instance is created at index 0, where previousQuit also starts, hence <= for
        // that step and < for the others.
        EXPECT_TRUE(previousQuit <= create && create < configured && configured < open &&
                    open < close && close < quit)
            << "instance " << instance;
        previousQuit = quit;
    }
    EXPECT_EQ(FakeWordRegistration::JournalLinesWith("Application create").size(), 3u);
    EXPECT_EQ(FakeWordLiveObjects(), 0);
}

TEST_F(BatchThroughComTest, TextWatermarkCallsCarryTheirVariantTypes) {
    request_.settings.Operation = Operation::AddTextWatermark;
    request_.settings.WatermarkText = "公司绝密";
    request_.settings.FontName = "宋体";
    // Reaches Word as the plain number 255, the value in the ColorFormat.RGB line below.
    request_.settings.TextColor = 0x0000FF;
    request_.settings.Layout = Layout::Diagonal;
    Run(MakeDocuments({"a.doc"}));

    // A selection of the calls in their order; others may come between them. BOOL:-1 is
    // VARIANT_TRUE, and R4 is a single-precision float.
    const std::vector<std::string> expected = {
        "1 View.SeekView put(I4:9)",
        "1 HeaderFooter.Range get()",
        "1 Shapes.AddTextEffect call(I4:0, BSTR:\"公司绝密\", BSTR:\"宋体\", R4:1, BOOL:0, "
        "BOOL:0, R4:0, R4:0, DISPATCH)",
        "1 TextEffectFormat.NormalizedHeight put(BOOL:0)",
        "1 LineFormat.Visible put(BOOL:0)",
        "1 FillFormat.Visible put(BOOL:-1)",
        "1 FillFormat.Solid call()",
        "1 ColorFormat.RGB put(I4:255)",
        "1 FillFormat.Transparency put(R4:0.5)",
        "1 Shape.Rotation put(R4:315)",
        "1 Shape.LockAspectRatio put(BOOL:-1)",
        "1 Shape.Width get()",
        "1 Shape.Height get()",
        "1 WrapFormat.AllowOverlap put(BOOL:-1)",
        "1 WrapFormat.Side put(I4:3)",
        "1 WrapFormat.Type put(I4:3)",
        "1 Shape.RelativeHorizontalPosition put(I4:0)",
        "1 Shape.Left put(R4:-999995)",
        "1 Shape.ZOrder call(I4:5)",
    };
    const auto journal = FakeWordRegistration::Journal();
    std::size_t previous = 0;
    for (const std::string& line : expected) {
        // The lines recur for every header, so the first match checks the order within the first
        // watermark. A missing line sets previous to the journal's size, and the lines after it
        // then fail too.
        const std::size_t index = IndexOf(journal, line);
        EXPECT_LT(index, journal.size()) << line;
        EXPECT_GE(index, previous) << line;
        previous = index;
    }
    // One watermark for each of the three headers, with Word's own name for text watermarks.
    const auto names = FakeWordRegistration::JournalLinesWith("Shape.Name put");
    ASSERT_EQ(names.size(), 3u);
    for (const std::string& name : names) {
        // The prefix stops before the closing quote because digits follow the name.
        EXPECT_EQ(name.rfind("1 Shape.Name put(BSTR:\"PowerPlusWaterMarkObject", 0), 0u) << name;
    }
    EXPECT_EQ(ReadFileIfAny(request_.settings.LogPath), "");
}

TEST_F(BatchThroughComTest, PictureWatermarkCallsCarryTheirVariantTypes) {
    request_.settings.Operation = Operation::AddPictureWatermark;
    request_.settings.PicturePath = folder_.Write("标志.png");
    request_.settings.ScaleChoice = 6;  // 50%
    // Gives the brightness of 0.85 and the contrast of 0.15 expected below.
    request_.settings.Washout = true;
    Run(MakeDocuments({"a.doc"}));

    const auto pictures = FakeWordRegistration::JournalLinesWith("Shapes.AddPicture");
    ASSERT_EQ(pictures.size(), 3u) << "one picture for each of the three headers";
    EXPECT_EQ(pictures.front(), "1 Shapes.AddPicture call(BSTR:\"" + request_.settings.PicturePath +
                                    "\", BOOL:0, BOOL:-1, MISSING, MISSING, MISSING, "
                                    "MISSING, DISPATCH)");
    for (const char* line : {
             "1 PictureFormat.Brightness put(R4:0.85)",
             "1 PictureFormat.Contrast put(R4:0.15)",
             "1 Shape.ScaleWidth call(R4:0.5, BOOL:-1, I4:0)",
             "1 Shape.ScaleHeight call(R4:0.5, BOOL:-1, I4:0)",
             "1 Shape.Top put(R4:-999995)",
             "1 Shape.ZOrder call(I4:5)",
         }) {
        // Counts the lines but not their order: each call must be made once for each header's
        // picture. In the scale calls, BOOL:-1 makes 0.5 relative to the picture's original size,
        // not its current one.
        EXPECT_EQ(FakeWordRegistration::JournalLinesWith(line).size(), 3u) << line;
    }
    EXPECT_EQ(ReadFileIfAny(request_.settings.LogPath), "");
}

}  // namespace
}  // namespace inkveil::testing
