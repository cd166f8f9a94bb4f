#include "platform/process.h"

#include <string>

#include "platform/win32/command_line.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace inkveil::platform {

namespace {

// Notepad from the system folder by its full path: a bare "notepad.exe" would be searched for in
// the current folder first.
std::wstring NotepadPath() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    return std::wstring(folder, length) + L"\\notepad.exe";
}

}  // namespace

bool OpenInTextViewer(const std::string& path) {
    const std::wstring program = NotepadPath();
    if (program.empty()) {
        return false;
    }
    std::wstring commandLine =
        QuoteCommandLineArgument(program) + L" " + QuoteCommandLineArgument(ToWide(path));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return false;
    }
    // Not waited for: the viewer lives on its own.
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

}  // namespace inkveil::platform
