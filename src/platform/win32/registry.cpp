#include "platform/registry.h"

#include <utility>

#include "platform/win32/windows_api.h"

namespace inkveil::platform {

bool LocalMachineKeyExists(const std::string& subKey) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(key);
    return true;
}

bool AutomationClassRegistered(const std::string& progId) {
    // HKEY_CLASSES_ROOT joins the machine's classes and the user's own on Windows; each is also
    // asked for on its own, as not every system joins them.
    const std::pair<HKEY, std::string> keys[] = {
        {HKEY_CLASSES_ROOT, progId + "\\CLSID"},
        {HKEY_CURRENT_USER, "Software\\Classes\\" + progId + "\\CLSID"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\" + progId + "\\CLSID"}};
    for (const auto& [root, subKey] : keys) {
        HKEY key = nullptr;
        if (::RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            ::RegCloseKey(key);
            return true;
        }
    }
    return false;
}

}  // namespace inkveil::platform
