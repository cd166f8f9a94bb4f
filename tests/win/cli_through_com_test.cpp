// The command line "inkveil.exe --engine word" driving the fake "Word.Application" as a local
// server: the test holds a connection to the server, runs the program, and reads what it did
// from the server's journal.
#include <gtest/gtest.h>

#include <string>

#include "fake_word_registration.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"
#include "scratch_folder.h"

namespace inkveil::testing {
namespace {

// The Windows path of the command line executable. Under Wine CMake gives a Unix path, which is
// on drive Z:.
std::wstring CommandLineExecutable() {
    std::wstring path = platform::ToWide(INKVEIL_CLI_EXECUTABLE);
    if (!path.empty() && path.front() == L'/') {
        path = L"Z:" + path;
    }
    for (wchar_t& c : path) {
        c = c == L'/' ? L'\\' : c;
    }
    return path;
}

// Runs the command line with arguments and gives its exit code; -1 when it did not end in time.
long RunCommandLine(const std::wstring& arguments) {
    const std::wstring program = CommandLineExecutable();
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start the command line";
        return -1;
    }
    DWORD exitCode = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(process.hProcess, &exitCode);
    } else {
        ::TerminateProcess(process.hProcess, 1);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<long>(exitCode);
}

TEST(CommandLineThroughCom, WordEngineWatermarksEveryDocumentThroughTheWordProcessor) {
    ScratchFolder folder;
    const std::string first = folder.Write("一.doc");
    const std::string second = folder.Write("报告.docx");
    FakeWordLocalServer server;

    EXPECT_EQ(RunCommandLine(L"text 公司绝密 --engine word --log \"" +
                             platform::ToWide(folder.Path("处理日志.log")) + L"\" \"" +
                             platform::ToWide(folder.Path()) + L"\""),
              0);

    // Instance 1 is the test's own connection; the command line made instance 2.
    const std::string journal = server.Journal();
    for (const std::string& line : {
             std::string("2 Application create\n"),
             std::string("2 Options.CheckSpellingAsYouType put(BOOL:0)\n"),
             std::string("2 Application.AutomationSecurity put(I4:3)\n"),
             "2 Documents.Open call(BSTR:\"" + first +
                 "\", MISSING, MISSING, MISSING, BSTR:\"\")\n",
             "2 Documents.Open call(BSTR:\"" + second +
                 "\", MISSING, MISSING, MISSING, BSTR:\"\")\n",
             std::string("2 Shapes.AddTextEffect call(I4:0, BSTR:\"公司绝密\", BSTR:\"宋体\""),
             std::string("2 Document.Close call(I4:-1)\n"),
             std::string("2 Application.Quit call()\n"),
         }) {
        EXPECT_NE(journal.find(line), std::string::npos) << line << "in\n" << journal;
    }
    EXPECT_EQ(journal.find("3 Application create"), std::string::npos) << "one instance";
    EXPECT_EQ(ReadFileIfAny(folder.Path("处理日志.log")), "") << "nothing failed";
}

TEST(CommandLineThroughCom, NoWordProcessorIsABadStartThatTouchesNothing) {
    ScratchFolder folder;
    const std::string document = folder.Write("一.docx", "original");
    FakeWordRegistration::Unregister();

    EXPECT_EQ(RunCommandLine(L"text 公司绝密 --engine word --log \"" +
                             platform::ToWide(folder.Path("处理日志.log")) + L"\" \"" +
                             platform::ToWide(document) + L"\""),
              2);
    EXPECT_EQ(ReadFile(document), "original");
    EXPECT_EQ(::GetFileAttributesW(platform::ToWide(folder.Path("处理日志.log")).c_str()),
              INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace inkveil::testing
