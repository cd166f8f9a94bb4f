/*
 * Runs a child program with its output captured, and finds executable files and makes private
 * temporary folders. RunProgram spawns the child in its own process group, reads until the pipe
 * closes or the deadline passes, kills the group if it was late, and then collects the exit
 * status. The parent's copy of the pipe's write end must be closed before reading starts, because
 * a pipe reports its end only when no writer is left. When the pipe or the child cannot be made,
 * the result comes back with Started still false.
 */
#include "platform/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

extern char** environ;

namespace inkveil::platform {
namespace {

// The map lets a change replace an inherited variable instead of adding a second entry of that
// name. Text is split at the first equals sign, so "A=b=c" is the variable A with the value "b=c";
// an entry without one is dropped.
std::vector<std::string> EnvironmentWith(
    const std::vector<std::pair<std::string, std::string>>& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [name, value] : changes) {
        variables[name] = value;
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables) {
        result.push_back(name + "=" + value);
    }
    return result;
}

// The pointers lead into the strings' own buffers, so texts must outlive them and stay unchanged
// until the spawn is done. The null at the end is how the child finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options) {
    ProgramRun run;
    int pipeEnds[2];
    // With O_CLOEXEC neither end stays open in the child under its own number. The copies made by
    // dup2 below do not carry the flag and remain as its output and error.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    // A process group of its own, so that on a timeout everything it started can be ended.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    // A child inherits the signal mask of the calling thread; the empty set keeps signals blocked
    // here from being blocked there.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);

    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = EnvironmentWith(options.Environment);
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<char*> envp = Pointers(environment);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return run;
    }
    run.Started = true;

    // One deadline covers the whole run, so output that keeps coming does not extend it. The
    // steady clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + options.Timeout;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.TimedOut = true;
            break;
        }
        pollfd watched{pipeEnds[0], POLLIN, 0};
        // Waits in slices of at most a second: with 2500 ms left, poll gets 1000. The cap also
        // keeps a very long timeout within an int.
        const int ready =
            ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        // Zero means the slice passed without output, a negative value an interrupted wait; both
        // go back to the deadline check.
        if (ready <= 0) {
            continue;
        }
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;  // every process that held the output has ended
        }
        run.Output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    if (run.TimedOut) {
        // The group leader is not reaped yet, so its group cannot belong to anyone else.
        ::kill(-pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal, such as the kill above, has no exit code, and ExitCode keeps
    // its -1.
    if (WIFEXITED(status)) {
        run.ExitCode = WEXITSTATUS(status);
    }
    return run;
}

// The regular-file test is needed because access with X_OK also succeeds for a folder that may be
// entered.
bool IsExecutableFile(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> FindProgramOnPath(const std::vector<std::string>& names) {
    const char* searchPath = std::getenv("PATH");
    if (searchPath == nullptr) {
        return std::nullopt;
    }
    const std::string folders = searchPath;
    // The order of the names counts before the order of the folders: with PATH "/a:/b" and the
    // names soffice and libreoffice, /b/soffice wins over /a/libreoffice.
    for (const std::string& name : names) {
        std::size_t start = 0;
        while (start <= folders.size()) {
            std::size_t end = folders.find(':', start);
            if (end == std::string::npos) {
                end = folders.size();
            }
            const std::string folder = folders.substr(start, end - start);
            // An empty entry is the current folder, which is never searched here.
            if (!folder.empty()) {
                const std::string candidate = folder + "/" + name;
                if (IsExecutableFile(candidate)) {
                    return candidate;
                }
            }
            start = end + 1;
        }
    }
    return std::nullopt;
}

std::optional<std::string> MakePrivateFolder(const std::string& prefix) {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        base = "/tmp";
    }
    // mkdtemp replaces the six X in place, so after the call this string is the path of the new
    // folder.
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    // mkdtemp makes the folder with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    return pattern;
}

}  // namespace inkveil::platform
