// Running programs, finding them, and naming a finished file without replacing another (POSIX).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/file_placement.h"
#include "platform/program_run.h"
#include "platform/utf8.h"
#include "scratch_folder.h"

namespace inkveil::testing {
namespace {

using namespace std::chrono_literals;

// Puts the body under a "#!/bin/sh" line and sets mode 0755, so that the returned path can be run
// directly as a program.
std::string Script(const ScratchFolder& folder, const std::string& name, const std::string& body) {
    const std::string path = folder.Write(name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

// The script prints each argument in brackets on a line of its own, which makes a split, expanded
// or dropped argument visible. "$HOME" and "; rm -rf x" must arrive as plain text, and the empty
// argument as "[]".
TEST(RunProgram, HandsOverEachArgumentAndReadsOutputErrorsAndExitCode) {
    ScratchFolder folder;
    const std::string program = Script(folder, "echoes",
                                       "for a in \"$@\"; do echo \"[$a]\"; done\n"
                                       "echo \"$GREETING\" >&2\nexit 3\n");
    platform::ProgramOptions options;
    options.Environment = {{"GREETING", "你好"}};
    const auto run =
        platform::RunProgram(program, {"two words", "$HOME", "; rm -rf x", ""}, options);
    EXPECT_TRUE(run.Started);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 3);
    // The greeting was written to standard error, yet it is expected in the same Output, after the
    // standard output that came before it.
    EXPECT_EQ(run.Output, "[two words]\n[$HOME]\n[; rm -rf x]\n[]\n你好\n");
}

TEST(RunProgram, AProgramThatHangsIsEndedWithWhatItStarted) {
    ScratchFolder folder;
    const std::string marker = folder.Path("child.pid");
    // The child keeps the output open: without ending the whole group the run would wait.
    const std::string program =
        Script(folder, "hangs", "sleep 300 &\necho $! > '" + marker + "'\necho started\nwait\n");
    platform::ProgramOptions options;
    // The script waits on a sleep of 300 seconds, so only the timeout can end the run early. The
    // limit of 30 seconds below leaves room for a slow machine and is still far from 300.
    options.Timeout = 500ms;
    const auto started = std::chrono::steady_clock::now();
    const auto run = platform::RunProgram(program, {}, options);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_TRUE(run.TimedOut);
    // What was printed before the end is kept. The script writes the child's number before this
    // line, so the marker file is complete once "started" has come out.
    EXPECT_EQ(run.Output, "started\n");
    const int child = std::atoi(ReadFile(marker).c_str());
    // atoi gives 0 for text without a number, and the /proc paths below need a real process
    // number.
    ASSERT_GT(child, 0);
    // The child is gone (or a zombie of init's for a moment).
    bool gone = false;
    // Polls for up to 100 times 20 ms, about two seconds, since a killed process may take a moment
    // to vanish. A zombie still has its /proc entry, but its cmdline reads as empty.
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = !std::filesystem::exists("/proc/" + std::to_string(child) + "/cmdline") ||
               ReadFile("/proc/" + std::to_string(child) + "/cmdline").empty();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(gone);
}

// A program that cannot be run is reported through Started, not by an exception.
TEST(RunProgram, AMissingProgramIsNotStarted) {
    const auto run = platform::RunProgram("/nonexistent/soffice", {"--version"});
    EXPECT_FALSE(run.Started);
}

TEST(FindProgramOnPath, TakesTheFirstNameInTheFirstFolderThatHasItAsAnExecutable) {
    ScratchFolder folder;
    std::filesystem::create_directories(platform::PathFromUtf8(folder.Path("a")));
    std::filesystem::create_directories(platform::PathFromUtf8(folder.Path("b")));
    folder.Write("a/soffice", "not executable");
    Script(folder, "b/soffice", "");
    Script(folder, "a/libreoffice", "");
    // The value is copied into a string before setenv, because changing the variable may
    // invalidate the pointer that getenv returned.
    const char* saved = std::getenv("PATH");
    const std::string savedPath = saved ? saved : "";
    ::setenv("PATH", ("::" + folder.Path("a") + ":" + folder.Path("b")).c_str(), 1);
    // The order of the names outweighs the order of the folders: "libreoffice" sits in the earlier
    // folder a, but "soffice" is asked for first. Its namesake in a is passed over as it is not
    // executable, which leaves the one in b. The two leading colons in PATH add empty entries that
    // the search has to get past.
    EXPECT_EQ(platform::FindProgramOnPath({"soffice", "libreoffice"}), folder.Path("b/soffice"));
    EXPECT_EQ(platform::FindProgramOnPath({"libreoffice", "soffice"}),
              folder.Path("a/libreoffice"));
    EXPECT_EQ(platform::FindProgramOnPath({"absent"}), std::nullopt);
    ::setenv("PATH", savedPath.c_str(), 1);
}

TEST(RenameToNewName, NamesTheFileOnlyWhereNoFileHasTheName) {
    ScratchFolder folder;
    const std::string first = folder.Write("first.tmp", "new");
    EXPECT_EQ(platform::RenameToNewName(first, folder.Path("a.docx")),
              platform::NewNameResult::Placed);
    EXPECT_EQ(ReadFile(folder.Path("a.docx")), "new");
    EXPECT_FALSE(std::filesystem::exists(platform::PathFromUtf8(first)));

    const std::string second = folder.Write("second.tmp", "newer");
    // The name is taken, so both files must keep their content: the older one is not replaced, and
    // the new one stays under its temporary name.
    EXPECT_EQ(platform::RenameToNewName(second, folder.Path("a.docx")),
              platform::NewNameResult::Exists);
    EXPECT_EQ(ReadFile(folder.Path("a.docx")), "new");
    EXPECT_EQ(ReadFile(second), "newer");
}

TEST(MakePrivateFolder, OnlyItsOwnerMayEnter) {
    const auto folder = platform::MakePrivateFolder("inkveil-test-");
    ASSERT_TRUE(folder);
    struct stat status;
    ASSERT_EQ(::stat(folder->c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask drops the file type bits, leaving only the permissions to compare.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // This folder lies outside any ScratchFolder, so the test removes it itself.
    std::filesystem::remove(platform::PathFromUtf8(*folder));
}

}  // namespace
}  // namespace inkveil::testing
