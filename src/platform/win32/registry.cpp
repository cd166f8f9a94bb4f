#include "platform/registry.h"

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
    // HKEY_CLASSES_ROOT joins the machine's classes and the user's own.
    HKEY key = nullptr;
    const std::string subKey = progId + "\\CLSID";
    if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(key);
    return true;
}

}  // namespace inkveil::platform
