/*
 * Runs the inkveil executable in a child process, reports what it printed and how it ended, and
 * reads or alters the zip packages a test works on. Both run functions redirect the child's
 * streams before exec and reap the child through ExitStatus. Standard output goes through a file
 * in the run's folder that is read once the child has ended and then deleted, so two runs must not
 * use one folder at the same time. PartsText and CountParts walk a package through ForEachPart,
 * while ReplacePart opens it for writing itself.
 */
#include "cli_harness.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace inkveil::testing {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void ExecInkveil(const std::vector<std::string>& args, const fs::path& folder) {
    // The pointers borrow the strings in args, which stay alive until execv replaces the process
    // image.
    std::vector<char*> argv{const_cast<char*>(INKVEIL_EXECUTABLE)};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // Runs in the child only, so the test process keeps its own working folder.
    if (chdir(folder.c_str()) == 0) {
        execv(INKVEIL_EXECUTABLE, argv.data());
    }
    // Reached only when chdir or execv failed. _exit skips the exit handlers and stream buffers
    // inherited from the test process; the caller sees 127 as Status.
    _exit(127);
}

// Points the standard stream fd at the file, or ends the child.
void Redirect(int fd, const fs::path& path, int flags) {
    const int file = open(path.c_str(), flags, 0644);
    if (file < 0 || dup2(file, fd) < 0) {
        _exit(127);
    }
    close(file);
}

// The child's exit status (-1 when it did not exit), and its peak resident memory.
int ExitStatus(pid_t child, long* peakKib = nullptr) {
    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this one child, where getrusage would merge all the children waited
    // for so far.
    wait4(child, &status, 0, &usage);
    if (peakKib != nullptr)
        *peakKib = usage.ru_maxrss;
    // A child killed by a signal gives -1; one that catches the signal and exits gives its own
    // code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

CliRun RunInkveil(const std::vector<std::string>& args, const fs::path& folder,
                  const std::function<bool()>& interruptWhen, int interruptSignal) {
    const fs::path out = folder / ".inkveil-out";
    const fs::path err = folder / ".inkveil-err";
    const pid_t child = fork();
    if (child == 0) {
        Redirect(0, "/dev/null", O_RDONLY);
        Redirect(1, out, O_WRONLY | O_CREAT | O_TRUNC);
        Redirect(2, err, O_WRONLY | O_CREAT | O_TRUNC);
        ExecInkveil(args, folder);
    }
    if (interruptWhen) {
        const auto running = [child] {
            siginfo_t info{};
            // WNOWAIT leaves an ended child unreaped, so its process id cannot be reused before
            // the kill below and ExitStatus can still collect it. With WNOHANG, a zero si_pid
            // means that the child is still running.
            return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) ==
                       0 &&
                   info.si_pid == 0;
        };
        while (running() && !interruptWhen()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Also reached when the child ended before the condition held; the signal then has no
        // effect and the real exit status is kept.
        kill(child, interruptSignal);
    }
    CliRun run;
    // Waiting comes before reading, so that the files hold all the child wrote.
    run.Status = ExitStatus(child, &run.PeakMemoryKib);
    run.Out = ReadFile(out);
    run.Err = ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    return run;
}

CliRun RunInkveilOnTerminal(const std::vector<std::string>& args, const fs::path& folder) {
    const fs::path out = folder / ".inkveil-out";
    int terminal = -1;
    // forkpty puts all three standard streams on the terminal; the child then moves stdin and
    // stdout away, leaving stderr there.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        Redirect(0, "/dev/null", O_RDONLY);
        Redirect(1, out, O_WRONLY | O_CREAT | O_TRUNC);
        ExecInkveil(args, folder);
    }
    CliRun run;
    // The output is drained before the wait, because a child that fills the terminal's buffer
    // would block and not exit.
    char buffer[4096];
    // The terminal reports an error once the child has closed its side.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
        run.Err.append(buffer, static_cast<std::size_t>(got));
    }
    close(terminal);
    run.Status = ExitStatus(child);
    run.Out = ReadFile(out);
    fs::remove(out);
    return run;
}

fs::path SamplesFolder() {
    return INKVEIL_SAMPLES;
}

void CopySample(const std::string& sample, const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(SamplesFolder() / sample, target, fs::copy_options::overwrite_existing);
}

namespace {

// Calls visit with the open archive and the index of each matching entry, in archive order. The
// archive is closed afterwards, so visit must not keep the handle. An empty prefix matches every
// entry.
template <typename Visit>
void ForEachPart(const fs::path& docx, const std::string& prefix, Visit visit) {
    int error = 0;
    zip_t* archive = zip_open(docx.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        throw std::runtime_error("not a package: " + docx.string());
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (name.starts_with(prefix)) {
            visit(archive, static_cast<zip_uint64_t>(i));
        }
    }
    zip_close(archive);
}

}  // namespace

std::string PartsText(const fs::path& docx, const std::string& prefix) {
    std::string text;
    ForEachPart(docx, prefix, [&](zip_t* archive, zip_uint64_t index) {
        zip_stat_t stat;
        zip_stat_index(archive, index, 0, &stat);
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        // stat.size is the uncompressed size, so the buffer holds the whole inflated part.
        std::string part(static_cast<std::size_t>(stat.size), '\0');
        zip_fread(file, part.data(), stat.size);
        zip_fclose(file);
        text += part;
    });
    return text;
}

void ReplacePart(const fs::path& docx, const std::string& name, const std::string& bytes) {
    int code = 0;
    zip_t* archive = zip_open(docx.c_str(), 0, &code);
    if (archive == nullptr)
        throw std::runtime_error("not a zip archive: " + docx.string());
    // libzip reads the buffer at zip_close and frees it then.
    void* copy = std::malloc(bytes.size() + 1);
    std::memcpy(copy, bytes.data(), bytes.size());
    zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
    // The package on disk is rewritten only by zip_close, so its result counts as much as that of
    // the add.
    if (zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0 ||
        zip_close(archive) != 0) {
        throw std::runtime_error("cannot replace " + name + " in " + docx.string());
    }
}

int CountParts(const fs::path& docx, const std::string& prefix) {
    int count = 0;
    ForEachPart(docx, prefix, [&](zip_t*, zip_uint64_t) { ++count; });
    return count;
}

// Matches do not overlap: "aa" occurs twice in "aaaa" and once in "aaa". The needle needs at least
// one character, since the search moves on by its length.
int Occurrences(const std::string& haystack, const std::string& needle) {
    int count = 0;
    for (auto at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

std::vector<std::string> LinesAfterTab(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Terminal output usually ends its lines with "\r\n", and getline removes only the "\n".
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const auto tab = line.find('\t');
        // Cuts at the first tab only: "12:00\tsaved\ta" becomes "saved\ta". A line without a tab
        // is kept whole.
        lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    }
    return lines;
}

}  // namespace inkveil::testing
