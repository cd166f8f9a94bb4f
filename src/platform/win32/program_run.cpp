/*
 * Runs a console program with a time limit and collects what it prints, and finds programs and
 * makes temporary folders for such runs. RunProgram joins the program's output and error streams
 * in one pipe, which a second thread drains while the calling thread waits for the exit. A job
 * object groups the program with its children, so that none of them keeps the pipe open and the
 * reading thread can finish. FindProgramOnPath searches the folders of PATH, using
 * IsExecutableFile to accept a match.
 */
#include "platform/program_run.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <random>
#include <thread>

#include "platform/win32/command_line.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace inkveil::platform {
namespace {

// Owns one Windows handle and closes it when it goes out of scope, so the early returns in
// RunProgram leak nothing. It cannot be copied, as two owners would close the same handle twice.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return handle_; }
    // For calls that return a handle through a pointer; what was held before is closed first.
    HANDLE* Put() {
        Close();
        return &handle_;
    }
    void Close() {
        // Windows calls report failure either as null or, like CreateFileW, as
        // INVALID_HANDLE_VALUE; neither is closed.
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
        handle_ = nullptr;
    }

  private:
    HANDLE handle_ = nullptr;
};

// The current environment block with the changes, sorted as Windows wants it.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        // The block is a run of null-terminated strings that ends with an empty one.
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            entries.emplace_back(entry);
        }
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : changes) {
        const std::wstring wideName = ToWide(name);
        // Names are compared without regard to case, as Windows does: a change to PATH removes
        // Path=C:\bin, since the first four characters match and the fifth is the equals sign.
        // PATHEXT stays, because its fifth character is E.
        std::erase_if(entries, [&](const std::wstring& entry) {
            return entry.size() > wideName.size() && entry[wideName.size()] == L'=' &&
                   _wcsnicmp(entry.c_str(), wideName.c_str(), wideName.size()) == 0;
        });
        entries.push_back(wideName + L"=" + ToWide(value));
    }
    std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        return _wcsicmp(a.c_str(), b.c_str()) < 0;
    });
    std::wstring result;
    for (const std::wstring& entry : entries) {
        result += entry;
        result.push_back(L'\0');
    }
    // One more null after the last entry's own marks the end of the block.
    result.push_back(L'\0');
    return result;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options) {
    ProgramRun run;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle readEnd;
    Handle writeEnd;
    // Both ends are created inheritable, then the read end is taken out: only the write end is
    // meant for the program.
    if (!::CreatePipe(readEnd.Put(), writeEnd.Put(), &inheritable, 0) ||
        !::SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0)) {
        return run;
    }
    // Input from NUL ends at once, so a program that reads its standard input does not wait for a
    // user.
    Handle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inheritable, OPEN_EXISTING, 0, nullptr));
    // A job holds the program and everything it starts, so that a timeout ends them all.
    Handle job(::CreateJobObjectW(nullptr, nullptr));
    if (job.Get() != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        // Closing the last handle to the job ends whatever still runs in it, which also covers
        // leaving this function.
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        ::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                                  sizeof limits);
    }

    const std::wstring wideProgram = ToWide(program);
    // By convention the first argument is the program itself. CreateProcessW may write into the
    // command line, so it has to be a modifiable buffer.
    std::wstring commandLine = QuoteCommandLineArgument(wideProgram);
    for (const std::string& argument : arguments) {
        commandLine += L" " + QuoteCommandLineArgument(ToWide(argument));
    }
    std::wstring environment = EnvironmentBlock(options.Environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = writeEnd.Get();
    PROCESS_INFORMATION process{};
    // Started suspended, so that it joins the job before its first instruction; children started
    // earlier would fall outside the job.
    if (!::CreateProcessW(wideProgram.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                          environment.data(), nullptr, &startup, &process)) {
        return run;
    }
    Handle processHandle(process.hProcess);
    Handle threadHandle(process.hThread);
    if (job.Get() != nullptr) {
        ::AssignProcessToJobObject(job.Get(), processHandle.Get());
    }
    ::ResumeThread(threadHandle.Get());
    // While this process holds a write end, the pipe never reports its end and the reading thread
    // would not finish.
    writeEnd.Close();
    run.Started = true;

    std::string output;
    // Read during the wait, not after it: a program that fills the pipe blocks until someone
    // reads, and would then run into the timeout.
    std::thread reader([&output, pipe = readEnd.Get()] {
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            output.append(buffer, got);
        }
    });
    const auto waited = ::WaitForSingleObject(
        processHandle.Get(),
        static_cast<DWORD>(std::min<long long>(options.Timeout.count(), 0x7FFFFFFF)));
    // The cap of 0x7FFFFFFF milliseconds, about 24 days, keeps a long timeout from turning into
    // INFINITE, which is 0xFFFFFFFF.
    if (waited != WAIT_OBJECT_0) {
        run.TimedOut = true;
        if (job.Get() != nullptr) {
            ::TerminateJobObject(job.Get(), 1);
        } else {
            ::TerminateProcess(processHandle.Get(), 1);
        }
        ::WaitForSingleObject(processHandle.Get(), 5000);
    }
    // Children that outlive the program may still hold the pipe: they end with the job.
    if (!run.TimedOut && job.Get() != nullptr) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        if (::QueryInformationJobObject(job.Get(), JobObjectBasicAccountingInformation, &accounting,
                                        sizeof accounting, nullptr) &&
            accounting.ActiveProcesses > 0) {
            ::TerminateJobObject(job.Get(), 1);
        }
    }
    // The output belongs to the reading thread until this join; only then may it be moved out.
    reader.join();
    run.Output = std::move(output);
    DWORD exitCode = 0;
    // After a timeout the exit code would only be the 1 given at termination, so it is not
    // reported.
    if (!run.TimedOut && ::GetExitCodeProcess(processHandle.Get(), &exitCode)) {
        run.ExitCode = static_cast<int>(exitCode);
    }
    return run;
}

// Any existing path that is not a folder counts; extension and contents are not looked at.
bool IsExecutableFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Names are tried in order, each through all folders before the next: an earlier name in the last
// folder wins over a later name in the first.
std::optional<std::string> FindProgramOnPath(const std::vector<std::string>& names) {
    const DWORD length = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (length == 0) {
        return std::nullopt;
    }
    std::wstring folders(length, L'\0');
    // The first call's length includes the terminating null, the second's does not, so this drops
    // it.
    folders.resize(::GetEnvironmentVariableW(L"PATH", folders.data(), length));
    // The empty extension comes first, so a name that already has its extension is found as it
    // stands.
    std::vector<std::wstring> extensions{L""};
    wchar_t pathExt[1024] = {};
    const DWORD extLength = ::GetEnvironmentVariableW(L"PATHEXT", pathExt, 1024);
    std::wstring extText =
        extLength > 0 && extLength < 1024 ? std::wstring(pathExt, extLength) : L".COM;.EXE";
    for (std::size_t start = 0; start <= extText.size();) {
        std::size_t end = extText.find(L';', start);
        if (end == std::wstring::npos) {
            end = extText.size();
        }
        if (end > start) {
            extensions.push_back(extText.substr(start, end - start));
        }
        start = end + 1;
    }
    for (const std::string& name : names) {
        for (std::size_t start = 0; start <= folders.size();) {
            std::size_t end = folders.find(L';', start);
            if (end == std::wstring::npos) {
                end = folders.size();
            }
            std::wstring folder = folders.substr(start, end - start);
            // PATH entries may be quoted; the quotes are not part of the folder's name.
            if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
                folder = folder.substr(1, folder.size() - 2);
            }
            if (!folder.empty()) {
                for (const std::wstring& extension : extensions) {
                    const std::string candidate =
                        FromWide(folder) + "\\" + name + FromWide(extension);
                    if (IsExecutableFile(candidate)) {
                        return candidate;
                    }
                }
            }
            start = end + 1;
        }
    }
    return std::nullopt;
}

std::optional<std::string> MakePrivateFolder(const std::string& prefix) {
    wchar_t base[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
    if (length == 0 || length > MAX_PATH) {
        return std::nullopt;
    }
    std::random_device random;
    // CreateDirectoryW fails on a name that exists, so success means the folder is new. A taken
    // name gets another random number, up to 16 tries; other errors would only repeat, so they end
    // the search.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::wstring folder =
            std::wstring(base, length) + ToWide(prefix) + std::to_wstring(random());
        // The user's temporary folder lies in the profile, which other users cannot enter.
        if (::CreateDirectoryW(folder.c_str(), nullptr)) {
            return FromWide(folder);
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace inkveil::platform
