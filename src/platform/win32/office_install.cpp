/*
 * Lists places where LibreOffice's soffice.exe may be installed, as UTF-8 paths. Registry entries
 * come first, then the usual folder under each program files variable. Nothing here checks that a
 * candidate exists, and the same path may appear twice.
 */
#include "platform/office_install.h"

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace inkveil::platform {
namespace {

std::wstring Variable(const wchar_t* name) {
    wchar_t value[MAX_PATH + 1] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, MAX_PATH + 1);
    // On success the length leaves out the terminating null; for a value that does not fit it is
    // the size needed, above MAX_PATH, so an overlong value counts as unset.
    return length > 0 && length <= MAX_PATH ? std::wstring(value, length) : std::wstring();
}

// The default value of an App Paths key: the program's full path, as its installer wrote it.
std::wstring AppPath(HKEY root, const wchar_t* program) {
    const std::wstring key =
        std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + program;
    wchar_t value[MAX_PATH + 1] = {};
    // In bytes, not characters: 261 units of two bytes less one gives 520.
    DWORD size = sizeof value - sizeof(wchar_t);
    if (::RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr,
                       value, &size) != ERROR_SUCCESS) {
        return {};
    }
    std::wstring path(value);
    // A quoted path loses its outer quotes; the size test keeps a lone quote from counting as
    // both.
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') {
        path = path.substr(1, path.size() - 2);
    }
    return path;
}

}  // namespace

std::vector<std::string> LibreOfficeProgramNames() {
    return {"soffice"};
}

std::vector<std::string> LibreOfficeInstallCandidates() {
    std::vector<std::string> candidates;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const std::wstring path = AppPath(root, L"soffice.exe");
        if (!path.empty()) {
            candidates.push_back(FromWide(path));
        }
    }
    for (const wchar_t* folder : {L"ProgramFiles", L"ProgramW6432", L"ProgramFiles(x86)"}) {
        const std::wstring base = Variable(folder);
        if (!base.empty()) {
            candidates.push_back(FromWide(base) + "\\LibreOffice\\program\\soffice.exe");
        }
    }
    return candidates;
}

}  // namespace inkveil::platform
