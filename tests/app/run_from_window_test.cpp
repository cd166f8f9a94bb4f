// A run started from the window with the start button.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <thread>

#include "window_fixture.h"

namespace inkveil::testing {
namespace {

// Starts runs with CmdDo and checks the calls the recording word processor received, the messages
// the fake dialogs collected and the state of the controls. AddDocument() prepares a document both
// for the list and for the recorder, and Start() runs to the end. Tests that need a run under way
// use StartHeldRun() instead: a hook blocks the run's thread at the first document while the test
// goes on using the window. Their order is fixed: hold, act on the window, Release(),
// WaitForRunEnd().
class RunFromWindowTest : public WindowTest {
  protected:
    // A document file on disk that the recording word processor can open, dropped onto the
    // list; the list holds it, and the run opens it, by its path with the system's separators.
    std::string AddDocument(const QString& name) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        // The file stays empty. It only has to exist, because the content the run works on is the
        // FakeDocument.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The key must equal the path the run passes to Documents.Open, character for character.
        // On Windows a key with forward slashes would not be found.
        recorder_.Documents[QDir::toNativeSeparators(path).toStdString()] = FakeDocument{};
        DropFiles({path});
        return QDir::toNativeSeparators(path).toStdString();
    }
    // Waits for the end, so it does not suit a held run: that one can't end before Release().
    void Start() {
        QTest::mouseClick(&Control<QWidget>("CmdDo"), Qt::LeftButton);
        WaitForRunEnd();
    }

    // Holds the run when it opens the document at path, until Release().
    void HoldAt(const std::string& path) {
        // The hook outlives this function, so it keeps its own copy of the text to match instead
        // of a reference to path. For the path /tmp/a.docx it waits for the call
        // "Documents.Open(/tmp/a.docx, )".
        recorder_.BeforeCall = [this,
                                call = "Documents.Open(" + path + ", )"](const std::string& made) {
            if (made == call) {
                held_ = true;
                // The loop has no time limit of its own and ends only through Release(). It blocks
                // the thread that makes the call, which is why the window can still take input.
                while (!released_) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        };
    }
    void WaitUntilHeld() {
        // qWaitFor() keeps handling events while it polls, so the window stays alive during the
        // wait.
        ASSERT_TRUE(QTest::qWaitFor([this] { return held_.load(); }, 10000));
    }
    // The flag is never taken back. After one Release(), a later opening of the same document
    // passes without a stop.
    void Release() { released_ = true; }

    // Three documents and a removal run, held on the first document.
    std::vector<std::string> StartHeldRun() {
        std::vector<std::string> paths;
        for (const char* name : {"一.docx", "二.docx", "三.docx"}) {
            paths.push_back(AddDocument(QString::fromUtf8(name)));
        }
        QTest::mouseClick(&Control<QRadioButton>("OptNoWatermark"), Qt::LeftButton);
        // The hook has to be in place before the click, or the run could be past the first
        // document before anyone waits for it.
        HoldAt(paths[0]);
        // Quit calls made before this run are counted here, so that a test can check the
        // difference.
        quitsBefore_ = recorder_.CountOf("Application.Quit");
        QTest::mouseClick(&Control<QWidget>("CmdDo"), Qt::LeftButton);
        WaitUntilHeld();
        return paths;
    }

    // A failed ASSERT leaves a test before its Release(), and the run's thread would then wait
    // forever. This destructor comes before that of the base class with the window, and before the
    // two flags are gone.
    ~RunFromWindowTest() override { Release(); }

    int quitsBefore_ = 0;
    // Each flag is written by one thread and read by the other: held_ goes from the run to the
    // test, released_ the other way.
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
};

TEST_F(RunFromWindowTest, StopEndsTheRunAfterTheDocumentUnderWayAndLeavesTheRestUntouched) {
    ShowWindow();
    const auto paths = StartHeldRun();
    // The window goes on handling input while the run works.
    auto& start = Control<QPushButton>("CmdDo");
    // The same button starts and stops, and its text tells which of the two a click does now.
    EXPECT_EQ(start.text(), QStringLiteral("停止"));
    EXPECT_TRUE(start.isEnabled());
    EXPECT_TRUE(Control<QWidget>("CmdExit").isEnabled());
    // txtLog and Command1 stay enabled under each operation, so finding them disabled shows that
    // the run locks controls beyond what the operation decides.
    for (const char* locked : {"CmdFileOp_0", "CmdFileOp_2", "OptTxtWatermark", "ChkClearPicture",
                               "txtLog", "Command1"}) {
        EXPECT_FALSE(Control<QWidget>(locked).isEnabled()) << locked;
    }
    auto& progress = Control<QLabel>("lblProcessing");
    // The run can reach the hook before its progress text has arrived in the window, so the text
    // is waited for and not read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !progress.text().isEmpty(); }, 10000));
    EXPECT_EQ(progress.text(), QStringLiteral("正在处理第1个文件：一.docx"));

    // The stop must be asked for while the first document is still held. After a release the run
    // could already have opened the second one.
    QTest::mouseClick(&start, Qt::LeftButton);
    // The request is taken at once, and the button stays disabled until the run has ended, so it
    // can't be given twice.
    EXPECT_FALSE(start.isEnabled());
    Release();
    WaitForRunEnd();

    // The recorder is written by the run's thread, so its documents are read only after the run
    // has ended.
    EXPECT_TRUE(recorder_.Documents[paths[0]].Saved);
    for (const std::string& untouched : {paths[1], paths[2]}) {
        EXPECT_EQ(recorder_.CountOf("Documents.Open(" + untouched + ", )"), 0);
    }
    // The three numbers add up to the list: 1 done, 0 failed and 2 left make 3.
    EXPECT_EQ(dialogs_.Informed,
              QStringList{QStringLiteral("已停止！\n成功 1 个，失败 0 个，其余 2 个未处理")});
    // A stopped run must still quit the word processor it started, and exactly once.
    EXPECT_EQ(recorder_.CountOf("Application.Quit"), quitsBefore_ + 1);
    EXPECT_EQ(start.text(), QStringLiteral("批量设置"));
    EXPECT_EQ(Control<QProgressBar>("prgRun").text(), QStringLiteral("1/3"));
    // Every control is back as the operation wants it.
    EXPECT_TRUE(start.isEnabled());
    EXPECT_TRUE(Control<QWidget>("ChkClearPicture").isEnabled());
    // Unlocking must not simply enable everything: OptNoWatermark is still chosen, and it uses
    // neither the scale nor the text.
    EXPECT_FALSE(Control<QWidget>("CmbScale").isEnabled());
    EXPECT_FALSE(Control<QWidget>("CmbText").isEnabled());
    EXPECT_TRUE(Control<QWidget>("CmdFileOp_0").isEnabled());
    EXPECT_TRUE(Control<QWidget>("txtLog").isEnabled());
}

TEST_F(RunFromWindowTest, ClosingDuringARunAsksThenStopsTheSameWayAndCloses) {
    ShowWindow();
    const auto paths = StartHeldRun();

    // With this answer close() must be refused, and the run goes on, still held on its first
    // document.
    dialogs_.AnswerQuestionsWithOk = false;  // the user goes on with the run
    window_->close();
    EXPECT_EQ(dialogs_.Asked.size(), 1);
    EXPECT_TRUE(window_->isVisible());

    dialogs_.AnswerQuestionsWithOk = true;
    window_->close();
    EXPECT_EQ(dialogs_.Asked.size(), 2);
    EXPECT_TRUE(window_->isVisible());  // until the document under way is done
    Release();
    WaitForRunEnd();
    // The window closes itself as a result of the run's end, which may take a few more events, so
    // this is waited for as well.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window_->isVisible(); }, 10000));

    EXPECT_TRUE(recorder_.Documents[paths[0]].Saved);
    EXPECT_EQ(recorder_.CountOf("Documents.Open(" + paths[1] + ", )"), 0);
    // The user has asked to leave, so the summary that a stopped run otherwise shows must not
    // appear.
    EXPECT_TRUE(dialogs_.Informed.isEmpty());
    EXPECT_EQ(Stored(QStringLiteral("CMD")), QStringLiteral("0"));
}

TEST_F(RunFromWindowTest, ALogThatCannotBeWrittenIsRefusedBeforeTheRun) {
    ShowWindow();
    const std::string path = AddDocument(QStringLiteral("a.docx"));
    QTest::mouseClick(&Control<QRadioButton>("OptNoWatermark"), Qt::LeftButton);
    // The folder in this path does not exist, so the log file can't be created there.
    const QString log = folder_.filePath(QStringLiteral("没有的文件夹/Inkveil.log"));
    Control<QLineEdit>("txtLog").setText(log);
    // Taken after the window is open, so that the check compares only what Start() adds.
    const int instancesBefore = recorder_.InstancesCreated;
    Start();
    EXPECT_EQ(dialogs_.Informed, QStringList{QStringLiteral("无法写入日志文件“") + log +
                                             QStringLiteral("”：文件夹不存在")});
    // The message is not enough: the focus must also be in the field that has to be corrected.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("txtLog"));
    // The log is checked before a word processor is created, so a refused run leaves no instance
    // behind.
    EXPECT_EQ(recorder_.InstancesCreated, instancesBefore);
    EXPECT_EQ(recorder_.CountOf("Documents.Open(" + path + ", )"), 0);
}

TEST_F(RunFromWindowTest, NoWordProcessorIsReportedAndNothingIsTouched) {
    ShowWindow();
    const std::string path = AddDocument(QStringLiteral("a.docx"));
    QTest::mouseClick(&Control<QRadioButton>("OptNoWatermark"), Qt::LeftButton);
    // Set only once the window is open, so that the refusal meets the run and not the start of the
    // window.
    recorder_.RefuseCreate = true;
    Start();
    EXPECT_EQ(recorder_.CountOf("Documents.Open(" + path + ", )"), 0);
    ASSERT_EQ(dialogs_.Informed.size(), 1);
    // Only the beginning is compared, as the cause follows after the colon.
    EXPECT_TRUE(dialogs_.Informed.first().startsWith(QStringLiteral("无法启动文字处理程序：")));
    // A run that fails at its start must give the button back too.
    EXPECT_TRUE(Control<QWidget>("CmdDo").isEnabled());
}

TEST_F(RunFromWindowTest, TextWatermarkRunProcessesEveryDocumentWithTheWindowsSettings) {
    ShowWindow();
    const std::string first = AddDocument(QStringLiteral("报告.docx"));
    const std::string second = AddDocument(QStringLiteral("second.doc"));
    QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
    // Entry 3 is the text 保密, which is looked for in the recorded call below.
    Control<QComboBox>("CmbText").setCurrentIndex(3);
    QTest::mouseClick(&Control<QRadioButton>("OptTxtStyleH"), Qt::LeftButton);
    const int instancesBefore = recorder_.InstancesCreated;
    EXPECT_EQ(Control<QLabel>("lblInput").text(), QStringLiteral("待处理文件2项"));

    Start();

    // One instance serves both documents; it is not created anew for each.
    EXPECT_EQ(recorder_.InstancesCreated, instancesBefore + 1);
    EXPECT_EQ(recorder_.CountOf("Documents.Open(" + first + ", )"), 1);
    EXPECT_EQ(recorder_.CountOf("Documents.Open(" + second + ", )"), 1);
    EXPECT_TRUE(recorder_.Documents[first].Saved);
    EXPECT_TRUE(recorder_.Documents[second].Saved);
    const auto watermark = std::find_if(
        recorder_.Calls.begin(), recorder_.Calls.end(),
        [](const std::string& call) { return call.find("AddTextEffect(") != std::string::npos; });
    // The next line dereferences the iterator, so the test must stop here if no such call was
    // made.
    ASSERT_NE(watermark, recorder_.Calls.end());
    EXPECT_NE(watermark->find("保密"), std::string::npos) << *watermark;
    EXPECT_EQ(recorder_.CountOf("ShapeRange.Rotation = 315"), 0);  // horizontal was chosen

    EXPECT_EQ(dialogs_.Informed, QStringList{QStringLiteral("处理完毕！\n成功 2 个，失败 0 个")});
    EXPECT_TRUE(dialogs_.Asked.isEmpty());
    EXPECT_EQ(Control<QLabel>("lblProcessing").text(), QStringLiteral("处理完毕！"));
    EXPECT_TRUE(Control<QWidget>("CmdDo").isEnabled());
    EXPECT_TRUE(Control<QWidget>("txtLog").isEnabled());
    EXPECT_EQ(Control<QPushButton>("CmdDo").text(), QStringLiteral("批量设置"));
    EXPECT_EQ(Control<QProgressBar>("prgRun").value(), 2);
    EXPECT_EQ(Control<QProgressBar>("prgRun").text(), QStringLiteral("2/2"));
    // The log is created only when there is something to report, and both documents succeeded.
    EXPECT_FALSE(QFile::exists(Control<QLineEdit>("txtLog").text()));
}

// "将 .doc 另存为 .docx" has the run drive the factory that writes .docx beside the .doc, and
// is remembered.
TEST_F(RunFromWindowTest, SavingDocAsDocxRunsThroughItsOwnFactoryAndIsRemembered) {
    Recorder docxRecorder;
    FakeFactory docxFactory(docxRecorder);
    // The window gets its options when it is made, so the factory must be set before ShowWindow().
    options_.DocxFromDocFactory = &docxFactory;
    ShowWindow();
    const std::string document = AddDocument(QStringLiteral("旧.doc"));
    // The index operator adds an empty document under this path. AddDocument() registers it only
    // in recorder_, and the second factory has a recorder of its own.
    docxRecorder.Documents[document];
    QTest::mouseClick(&Control<QRadioButton>("OptNoWatermark"), Qt::LeftButton);
    Start();
    EXPECT_EQ(recorder_.CountOf("Documents.Open(" + document + ", )"), 1);
    EXPECT_EQ(docxRecorder.CountOf("Documents.Open(" + document + ", )"), 0);

    QTest::mouseClick(&Control<QCheckBox>("ChkDocxFromDoc"), Qt::LeftButton);
    Start();
    // Still 1, from the first run: the second run went to the other factory alone.
    EXPECT_EQ(recorder_.CountOf("Documents.Open(" + document + ", )"), 1);
    EXPECT_EQ(docxRecorder.CountOf("Documents.Open(" + document + ", )"), 1);
    EXPECT_TRUE(docxRecorder.Documents[document].Saved);
    CloseWindow();
    EXPECT_EQ(Stored("ChkDocxFromDoc"), "1");
    ShowWindow();
    EXPECT_TRUE(Control<QCheckBox>("ChkDocxFromDoc").isChecked());
}

TEST_F(RunFromWindowTest, FailedDocumentIsLoggedAndTheLogIsOffered) {
    ShowWindow();
    const std::string good = AddDocument(QStringLiteral("good.docx"));
    // This file is neither created on disk nor known to the recorder, so opening it fails while
    // the list still accepts it.
    DropFiles({folder_.filePath(QStringLiteral("gone.docx"))});
    QTest::mouseClick(&Control<QRadioButton>("OptNoWatermark"), Qt::LeftButton);

    Start();

    EXPECT_TRUE(recorder_.Documents[good].Saved);
    QFile log(Control<QLineEdit>("txtLog").text());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is in the system's code page.
    const QString line = QString::fromLocal8Bit(log.readAll());
    EXPECT_TRUE(
        line.contains(QStringLiteral("处理") +
                      QDir::toNativeSeparators(folder_.filePath(QStringLiteral("gone.docx"))) +
                      QStringLiteral("处错：")))
        << line.toStdString();
    // One failure gives one line. The file was opened without text mode, so Qt leaves the carriage
    // return in place and the pair can be counted.
    EXPECT_EQ(line.count(QStringLiteral("\r\n")), 1);
    EXPECT_EQ(dialogs_.Asked.size(), 1);
    EXPECT_TRUE(dialogs_.Asked.first().endsWith(QStringLiteral("是否查看日志文件？")));
    EXPECT_EQ(dialogs_.Informed.first(), QStringLiteral("处理完毕！\n成功 1 个，失败 1 个"));
    EXPECT_TRUE(dialogs_.Opened.isEmpty());  // the offer was declined

    // Where no program can show the log, the user is told where it is.
    dialogs_.AnswerQuestionsWithOk = true;
    dialogs_.OpeningSucceeds = false;
    // gone.docx is still in the list and fails again, which brings the question about the log a
    // second time.
    Start();
    // One entry after two runs: the declined offer opened nothing, and the accepted one was
    // recorded although opening failed.
    EXPECT_EQ(dialogs_.Opened, QStringList{Control<QLineEdit>("txtLog").text()});
    EXPECT_EQ(dialogs_.Informed.last(), QStringLiteral("无法打开日志文件，请自行查看：\n") +
                                            Control<QLineEdit>("txtLog").text());
}

TEST_F(RunFromWindowTest, IncompleteSettingsAreReportedAndNothingStarts) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("optDeletePic"), Qt::LeftButton);
    const int instancesBefore = recorder_.InstancesCreated;
    Start();
    // The sizes are empty as well, but the missing documents are reported first and alone.
    EXPECT_EQ(dialogs_.Informed, QStringList{QStringLiteral("没有需要处理的文档！")});

    AddDocument(QStringLiteral("a.doc"));
    Control<QLineEdit>("txtHeight").setText(QStringLiteral("2"));
    QTest::mouseClick(&Control<QRadioButton>("OptPicWatermark"), Qt::LeftButton);
    QTest::mouseClick(&Control<QRadioButton>("optDeletePic"), Qt::LeftButton);
    Start();
    // The height is filled in by now, so the width is the first value found missing.
    EXPECT_EQ(dialogs_.Informed.last(), QStringLiteral("请输入要删除的图片的宽度是多少厘米？"));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("txtWidth"));

    QTest::mouseClick(&Control<QRadioButton>("OptPicWatermark"), Qt::LeftButton);
    Start();
    EXPECT_EQ(dialogs_.Informed.last(), QStringLiteral("请选择图片！"));
    // No answer was prepared for the chooser, so there is still no picture and the run does not
    // start.
    EXPECT_EQ(dialogs_.FileChoices.size(), 1u);  // the picture chooser opened
    EXPECT_EQ(recorder_.InstancesCreated, instancesBefore);
}

TEST_F(RunFromWindowTest, ListCommandsWorkOnTheListTheRunReads) {
    ShowWindow();
    const std::string first = AddDocument(QStringLiteral("one.docx"));
    const std::string second = AddDocument(QStringLiteral("two.docx"));
    auto& list = Control<QTreeWidget>("ListView2");
    // The command works on the current item, here one.docx.
    list.setCurrentItem(list.topLevelItem(0));
    QTest::mouseClick(&Control<QWidget>("CmdFileOp_2"), Qt::LeftButton);  // remove the selected
    EXPECT_EQ(Control<QLabel>("lblInput").text(), QStringLiteral("待处理文件1项"));

    QTest::mouseClick(&Control<QRadioButton>("OptNoWatermark"), Qt::LeftButton);
    Start();
    // one.docx still exists on disk and in the recorder, so a count of 0 means that the run never
    // asked for it.
    EXPECT_EQ(recorder_.CountOf("Documents.Open(" + first + ", )"), 0);
    EXPECT_EQ(recorder_.CountOf("Documents.Open(" + second + ", )"), 1);
}

TEST_F(RunFromWindowTest, ScaleAndSizesReachTheRunAsTheirTexts) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("OptPicWatermark"), Qt::LeftButton);
    Control<QComboBox>("CmbScale").setCurrentIndex(7);
    Control<QLineEdit>("txtPercent").setText(QStringLiteral("80"));
    // The size fields are disabled under this operation, but setText() works all the same, and the
    // request carries their texts whatever operation is chosen.
    Control<QLineEdit>("txtHeight").setText(QStringLiteral("2.5"));
    Control<QLineEdit>("txtWidth").setText(QStringLiteral("3"));
    // Reads the controls without starting a run, so no document is needed.
    const JobRequest request = window_->ReadJobRequest();
    EXPECT_EQ(request.settings.Operation, Operation::AddPictureWatermark);
    EXPECT_EQ(request.settings.ScaleChoice, 7);
    EXPECT_EQ(request.ScaleText, "自定义");
    EXPECT_EQ(request.settings.ScalePercent, "80");
    EXPECT_EQ(request.DeleteHeightText, "2.5");
    EXPECT_EQ(request.DeleteWidthText, "3");
    // Neither Check2 nor a style button was touched, so washout and the diagonal layout are what
    // the window opens with.
    EXPECT_TRUE(request.settings.Washout);
    EXPECT_EQ(request.settings.Layout, Layout::Diagonal);
    EXPECT_EQ(request.settings.LogPath, Control<QLineEdit>("txtLog").text().toStdString());
}

}  // namespace
}  // namespace inkveil::testing
