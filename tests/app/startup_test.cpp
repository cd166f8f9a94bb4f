// The start-up checks: the word processor probe, its refusal, one copy at a time and the info
// page.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <thread>

#include "app/info_panel.h"
#include "app/single_instance.h"
#include "app/word_probe.h"
#include "window_fixture.h"

namespace inkveil::testing {

using inkveil::app::InfoPanel;
using inkveil::app::MainWindow;
using inkveil::app::MajorVersion;
using inkveil::app::ProbeWordProcessor;
using inkveil::app::SingleInstance;
using inkveil::app::WordProbeResult;

namespace {

// The first four fields are what the faked application and registry answer, the last three what
// the probe has to conclude from them. KeyExists is the reply to the registry question, whatever
// key is asked for.
struct ProbeCase {
    const char* Version;
    const char* StartupPath;
    const char* InstallPath;
    bool KeyExists;
    char PageDigit;
    bool DocxSupported;
    bool InstancePerDocument;
};

// Neither of these two paths contains "kingsoft" in any case, so a row that uses both must give
// InstancePerDocument as false.
const char* const kWordStartup = "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Word\\STARTUP";
const char* const kWordPath = "C:\\Program Files\\Microsoft Office\\Office11";

TEST(WordProbe, ReadsGenerationDocxSupportAndSuiteFromTheApplication) {
    // The page digit is 2 for 9.0 and for an empty version, and 1 from 10.0 on. Versions from 12.0
    // support docx by themselves, while 11.0 does so only if the key exists. Either path can mark
    // the other suite, in capitals or small letters, but only when the name stands after the first
    // character: "D:\\kingsoft\\office6" counts, "Kingsoft\\startup" does not.
    const ProbeCase cases[] = {
        {"11.0", kWordStartup, kWordPath, false, '1', false, false},
        {"11.0", kWordStartup, kWordPath, true, '1', true, false},
        {"12.0", kWordStartup, kWordPath, false, '1', true, false},
        {"16.0", kWordStartup, kWordPath, false, '1', true, false},
        {"9.0", kWordStartup, kWordPath, false, '2', false, false},
        {"10.0", kWordStartup, kWordPath, false, '1', false, false},
        {"", kWordStartup, kWordPath, true, '2', true, false},
        {"11.0", "C:\\Program Files\\KINGSOFT\\WPS Office\\startup", kWordPath, false, '1', false,
         true},
        {"11.0", kWordStartup, "D:\\kingsoft\\office6", false, '1', false, true},
        {"11.0", "Kingsoft\\startup", "Kingsoft", false, '1', false,
         false},  // at the first character
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(std::string(c.Version) + " " + c.StartupPath + " " + c.InstallPath);
        Recorder recorder;
        recorder.Version = c.Version;
        recorder.StartupPath = c.StartupPath;
        recorder.Path = c.InstallPath;
        FakeFactory factory(recorder);
        const auto application = factory.Create(word::kWordProgId);
        // Stays empty unless the probe calls the lambda, which is how the last check of the loop
        // knows whether the registry was asked.
        std::string probedKey;
        const WordProbeResult result =
            ProbeWordProcessor(*application, [&](const std::string& key) {
                probedKey = key;
                return c.KeyExists;
            });
        EXPECT_EQ(result.PageDigit, c.PageDigit);
        EXPECT_EQ(result.DocxSupported, c.DocxSupported);
        EXPECT_EQ(result.InstancePerDocument, c.InstancePerDocument);
        // The registry is asked only when the version alone does not settle it.
        EXPECT_EQ(probedKey.empty(), MajorVersion(c.Version) >= 12);
    }
}

TEST(WordProbe, FailingCallsCountAsGivingNothing) {
    Recorder recorder;
    recorder.StartupPath = "C:\\Kingsoft\\startup";
    recorder.FailAt("Application.Version", "no version");
    FakeFactory factory(recorder);
    const auto application = factory.Create(word::kWordProgId);
    // The failed version gives digit 2, as an empty one does, and the throwing registry question
    // counts as "no key". The startup path is still used, so one failing call does not end the
    // probe.
    const WordProbeResult result = ProbeWordProcessor(
        *application, [](const std::string&) -> bool { throw std::runtime_error("registry"); });
    EXPECT_EQ(result.PageDigit, '2');
    EXPECT_FALSE(result.DocxSupported);
    EXPECT_TRUE(result.InstancePerDocument);
}

using StartUpTest = WindowTest;

TEST_F(StartUpTest, WithoutAWordProcessorOnlyTheMessageIsShownAndNothingIsStored) {
    recorder_.RefuseCreate = true;
    // The window is built here directly, so that the test can see StartUp() return false.
    MainWindow window(factory_, dialogs_, options_);
    EXPECT_FALSE(window.StartUp());
    EXPECT_EQ(dialogs_.Informed,
              QStringList{QStringLiteral("本软件只能在安装了Microsoft Word的系统中运行！")});
    EXPECT_FALSE(window.isVisible());
    // Checking for the file itself catches a write of any key, not just of the known ones.
    EXPECT_FALSE(QFile::exists(options_.SettingsFile));
}

TEST_F(StartUpTest, ProbeInstanceIsAskedAndQuitBeforeTheWindowShows) {
    recorder_.StartupPath = "C:\\Program Files\\Kingsoft\\WPS Office\\startup";
    MainWindow& window = StartWindow();
    EXPECT_TRUE(window.InstancePerDocument());
    EXPECT_TRUE(window.DocxSupported());
    EXPECT_EQ(recorder_.InstancesCreated, 1);
    const int version = recorder_.IndexOf("Application.Version");
    // Without this check a negative index for a version that was never asked would still count as
    // lower than that of Quit, and the order check below would pass.
    ASSERT_GE(version, 0);
    EXPECT_LT(version, recorder_.IndexOf("Application.Quit"));
    EXPECT_TRUE(dialogs_.Informed.isEmpty());
}

TEST_F(StartUpTest, InfoPanelShowsTheShippedPageWithVersionAndGeneration) {
    recorder_.Version = "9.0";
    StartWindow();
    const auto& panel = Control<QTextBrowser>("WebBrowser1");
    // Version 9.0 has page digit 2, which is passed on as Word=2. The query and the path are
    // compared separately because toLocalFile() leaves the query out.
    EXPECT_EQ(panel.source().query(), QStringLiteral("VER=2.32&Word=2"));
    EXPECT_EQ(panel.source().toLocalFile(), QStringLiteral(INKVEIL_TEST_INFO_PAGE));
    EXPECT_TRUE(panel.toPlainText().contains(QStringLiteral("Inkveil 2.32")));
}

TEST_F(StartUpTest, PagePathIsTakenFromTheProgramFolder) {
    QFile page(folder_.filePath(QStringLiteral("about.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<p>local page</p>");
    page.close();
    // The base is a bare file name, so the page can appear only if it is looked up in folder_. It
    // has to be set before StartWindow(), which loads the page.
    options_.InfoPageBase = QStringLiteral("about.html");
    StartWindow();
    EXPECT_EQ(Control<QTextBrowser>("WebBrowser1").toPlainText(), QStringLiteral("local page"));
}

// A one-shot web server on the loopback interface that answers with a page and records the
// request line.
class OnePageServer : public QObject {
  public:
    // Given no port, listen() takes a free one, so test runs side by side do not collide. The
    // handlers run in the event loop of the test's own thread, so nothing is answered until the
    // test waits there.
    explicit OnePageServer(QByteArray page) : page_(std::move(page)) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                request_ += socket->readAll();
                // A request can arrive in several pieces. They are collected in request_ until the
                // blank line that ends the headers; answering earlier could cut off the request
                // line that the test reads.
                if (!request_.contains("\r\n\r\n"))
                    return;
                // The length is that of the byte array, as HTTP counts bytes: each Chinese
                // character of the page takes three in UTF-8.
                socket->write(
                    "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                    "Content-Length: " +
                    QByteArray::number(page_.size()) + "\r\n\r\n" + page_);
                // The socket closes only after the pending answer has been written.
                socket->disconnectFromHost();
            });
        });
    }
    // Holds the port picked in the constructor, so the address can be asked for only once the
    // server listens.
    QString Address() const {
        return QStringLiteral("http://127.0.0.1:%1/info").arg(server_.serverPort());
    }
    QByteArray RequestLine() const { return request_.left(request_.indexOf("\r\n")); }

  private:
    QTcpServer server_;
    QByteArray page_;
    QByteArray request_;
};

TEST_F(StartUpTest, InfoPanelLoadsAnHttpPage) {
    OnePageServer server("<p>新版本 2.40</p>");
    options_.InfoPageBase = server.Address();
    StartWindow();
    auto& panel = Control<InfoPanel>("WebBrowser1");
    // The spy may be attached after the start, because the answer comes from this thread's event
    // loop, which runs in wait().
    QSignalSpy loaded(&panel, &InfoPanel::pageLoaded);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(server.RequestLine(), "GET /info?VER=2.32&Word=1 HTTP/1.1");
    EXPECT_EQ(panel.toPlainText(), QStringLiteral("新版本 2.40"));
}

TEST_F(StartUpTest, OtherKindsOfAddressAreNotLoaded) {
    // The base is a complete address with a scheme that the panel does not load. The page stays
    // empty, and the user gets no message about it.
    options_.InfoPageBase = QStringLiteral("ftp://127.0.0.1/info");
    StartWindow();
    EXPECT_TRUE(Control<QTextBrowser>("WebBrowser1").toPlainText().isEmpty());
    EXPECT_TRUE(dialogs_.Informed.isEmpty());
}

TEST(SingleInstance, SecondCopyIsRefusedWhileTheFirstRuns) {
    QTemporaryDir folder;
    const QString lock = folder.filePath(QStringLiteral("inkveil-gui.lock"));
    // Held by pointer so that the first copy can end in the middle of the test. The folder is
    // declared before the locks and is therefore removed after them.
    auto first = std::make_unique<SingleInstance>(lock);
    ASSERT_TRUE(first->IsOnlyCopy());
    SingleInstance second(lock);
    EXPECT_FALSE(second.IsOnlyCopy());
    first.reset();
    // The second copy still exists here, so this also shows that a refused copy holds no part of
    // the lock.
    SingleInstance third(lock);
    EXPECT_TRUE(third.IsOnlyCopy());
}

TEST(SingleInstance, LockOfACopyThatNoLongerRunsDoesNotBlock) {
    QTemporaryDir folder;
    const QString lock = folder.filePath(QStringLiteral("inkveil-gui.lock"));
    {
        // What a crashed copy leaves: its lock file, naming a process that no longer runs
        // (no system hands out this process number).
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The machine as Qt names it in lock files: on Windows the computer name.
#ifdef Q_OS_WIN
        const QByteArray machine = qgetenv("COMPUTERNAME");
#else
        const QByteArray machine = QSysInfo::machineHostName().toUtf8();
#endif
        // QLockFile reads the process number, the program name and the machine name, one on each
        // line. The machine has to be this one, as a process number can be checked only on its own
        // machine. The file is closed at the end of the block, before the next copy looks at it.
        file.write("2147483646\ninkveil-gui\n" + machine + "\n");
    }
    SingleInstance next(lock);
    EXPECT_TRUE(next.IsOnlyCopy());
}

TEST(SingleInstance, ALaterCopyHandsItsPathsToTheRunningOne) {
    QTemporaryDir folder;
    const QString lock = folder.filePath(QStringLiteral("inkveil-gui.lock"));
    SingleInstance first(lock);
    ASSERT_TRUE(first.IsOnlyCopy());
    // The running copy has to listen before a later one hands over, or there is nothing to connect
    // to.
    ASSERT_TRUE(first.Listen());
    QSignalSpy received(&first, &SingleInstance::handedOver);

    SingleInstance second(lock);
    ASSERT_FALSE(second.IsOnlyCopy());
    // The later copy is another process, its hand-over waits for the running copy to read: here
    // it runs on a thread of its own while this one reads (a Windows pipe keeps no bytes unread).
    const auto handOver = [&second, &received](const QStringList& paths) {
        // Written by the thread and read only after join(), so it needs no lock.
        bool handed = false;
        std::thread later([&] { handed = second.HandOver(paths); });
        // wait() notices only signals sent after it is called, so one already recorded is looked
        // for first. It also runs the event loop in which the first copy reads.
        const bool got = received.count() > 0 || received.wait(5000);
        // The thread is joined even when nothing arrived, since destroying a thread that is still
        // joinable ends the whole program.
        later.join();
        return handed && got;
    };
    // The space within the first name must not split it: two paths go in and two have to come out.
    const QStringList paths{QStringLiteral("/文档/报告 一.docx"), QStringLiteral("/文档/目录")};
    ASSERT_TRUE(handOver(paths));
    // Taking the entry out empties the spy, so that the next hand-over is not mistaken for this
    // one.
    EXPECT_EQ(received.takeFirst().at(0).toStringList(), paths);

    ASSERT_TRUE(handOver({}));  // a start without files only asks for the window
    EXPECT_EQ(received.takeFirst().at(0).toStringList(), QStringList());
}

TEST_F(StartUpTest, HandedOverFilesAndFoldersJoinTheListAndTheWindowComesToTheFront) {
    for (const char* name : {"a.docx", "目录/b.doc", "目录/下级/c.docx", "目录/d.txt"}) {
        // Opening a file for writing does not create its folders, so they are made first.
        QDir().mkpath(QFileInfo(folder_.filePath(QString::fromUtf8(name))).path());
        QFile file(folder_.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ShowWindow();
    // Minimised first, so that the check after the hand-over shows the window was brought back.
    window_->showMinimized();
    // As the program hands them over: full paths with the system's separators.
    const auto native = [this](const char* name) {
        return QDir::toNativeSeparators(folder_.filePath(QString::fromUtf8(name)));
    };
    window_->TakeHandedOverFiles({native("a.docx"), native("目录")});
    EXPECT_FALSE(window_->isMinimized());
    auto& list = Control<QTreeWidget>("ListView2");
    QStringList shown;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        shown << list.topLevelItem(row)->text(0);
    }
    // The order counts: first the file handed over by itself, then the contents of the folder,
    // including the level below. 目录/d.txt is left out, which makes three rows and the 3 in the
    // label.
    EXPECT_EQ(shown,
              (QStringList{native("a.docx"), native("目录/b.doc"), native("目录/下级/c.docx")}));
    EXPECT_EQ(Control<QLabel>("lblInput").text(), QStringLiteral("待处理文件3项"));
}

#ifdef INKVEIL_GUI_EXECUTABLE
// The program itself: a second copy hands its files to the first and ends at once, silently;
// a copy that was killed does not block the next one.
TEST(SingleInstance, SecondCopyOfTheProgramHandsOverItsFilesAndEndsAndAKilledCopyBlocksNothing) {
    QTemporaryDir settings;
    // A runtime folder of the test's own, so that copies started by other test runs on this
    // machine cannot hold the lock.
    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Windows keeps the lock in the temporary folder.
    environment.insert(QStringLiteral("TEMP"), QDir::toNativeSeparators(runtime.path()));
    environment.insert(QStringLiteral("TMP"), QDir::toNativeSeparators(runtime.path()));
    QProcess copy;
    copy.setProgram(QStringLiteral(INKVEIL_GUI_EXECUTABLE));
    copy.setProcessEnvironment(environment);
    {
        // Both the folder and the file name have to match what the started program uses for its
        // lock, or it would not see this copy and would open a window of its own.
        SingleInstance first(runtime.filePath(QStringLiteral("inkveil-gui.lock")));
        ASSERT_TRUE(first.IsOnlyCopy());
        ASSERT_TRUE(first.Listen());
        QSignalSpy received(&first, &SingleInstance::handedOver);
        // The argument is a relative name, which means something only in the copy's own working
        // folder. The copy has to send it as a full path, and the check below expects it under
        // this folder.
        copy.setWorkingDirectory(settings.path());
        copy.setArguments({QStringLiteral("一.docx")});
        copy.start();
        // The copy's hand-over waits for this copy to read it, as the running window does.
        QElapsedTimer waited;
        waited.start();
        // Waiting for the end in one go would block this thread, and the copy waits for this
        // thread to read. So it waits 20 ms at a time and handles events in between, for about 20
        // seconds at most.
        while (!copy.waitForFinished(20) && waited.elapsed() < 20000) {
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(copy.state(), QProcess::NotRunning);
        EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy.exitCode(), 0);
        EXPECT_TRUE(copy.readAllStandardOutput().isEmpty());
        ASSERT_TRUE(received.count() > 0 || received.wait(5000));
        EXPECT_EQ(received.takeFirst().at(0).toStringList(),
                  QStringList{QDir::toNativeSeparators(
                      QDir(settings.path()).absoluteFilePath(QStringLiteral("一.docx")))});
        // The next starts get no files. The lock is released at the end of this block, so they
        // meet no running copy.
        copy.setArguments({});
    }
    // The first round starts with the lock free and ends in a kill, which gives the program no
    // chance to tidy up. The second round has to start in spite of what that leaves behind.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "no other copy" : "after a killed copy");
        copy.start();
        ASSERT_TRUE(copy.waitForStarted());
        // Here false is the good result: a copy that took itself for the second one would have
        // ended within the 1.5 seconds.
        EXPECT_FALSE(copy.waitForFinished(1500));  // runs: its window is open
        copy.kill();
        // The process has to be gone before the next round, both for the same QProcess to start
        // again and for the old copy to count as no longer running.
        copy.waitForFinished();
    }
}
#endif

}  // namespace
}  // namespace inkveil::testing
