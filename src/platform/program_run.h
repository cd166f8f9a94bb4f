// Running another program to its end and reading what it printed, and finding programs.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace inkveil::platform {

struct ProgramRun {
    bool Started = false;
    bool TimedOut = false;
    int ExitCode = -1;
    std::string Output;  // standard output and standard error, in the order they came
};

struct ProgramOptions {
    std::chrono::milliseconds Timeout{std::chrono::minutes(5)};
    // Set (or replaced) in the program's environment; the rest is inherited.
    std::vector<std::pair<std::string, std::string>> Environment;
};

// Starts program (a path) with the arguments, each handed over as one argument and never through
// a shell, with no input and no window, and waits for it. A program still running after the
// timeout is ended together with every process it started.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options = {});

// The first of the names found in a folder of the program search path (PATH) as an executable
// file (on Windows also with the extensions of PATHEXT); nothing when none is.
std::optional<std::string> FindProgramOnPath(const std::vector<std::string>& names);

// Whether path is an executable file.
bool IsExecutableFile(const std::string& path);

// A new folder inside the system's folder for temporary files that only this user can enter
// (mode 0700 on POSIX; the user's own temporary folder on Windows); nothing when none can be made.
std::optional<std::string> MakePrivateFolder(const std::string& prefix);

}  // namespace inkveil::platform
