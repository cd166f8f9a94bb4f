// The registry probe against the test prefix's own HKEY_LOCAL_MACHINE.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include "platform/win32/windows_api.h"

namespace inkveil::testing {

using inkveil::platform::AutomationClassRegistered;
using inkveil::platform::LocalMachineKeyExists;

namespace {

TEST(Win32Registry, OnlyAKeyThatExistsOpens) {
    const char* subKey = "SOFTWARE\\Classes\\Installer\\Products\\InkveilProbeTest";
    HKEY key = nullptr;
    // RegCreateKeyExA also makes the missing keys on the way, and opens the key if an earlier run
    // left it behind, so the test can be repeated. Writing here needs rights on the machine's
    // hive.
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);

    EXPECT_TRUE(LocalMachineKeyExists(subKey));
    EXPECT_TRUE(LocalMachineKeyExists("SOFTWARE\\Classes"));

    // The same path is asked for again after its deletion, so the answer has to follow the
    // registry and not an earlier lookup.
    ASSERT_EQ(::RegDeleteKeyA(HKEY_LOCAL_MACHINE, subKey), ERROR_SUCCESS);
    EXPECT_FALSE(LocalMachineKeyExists(subKey));
    EXPECT_FALSE(LocalMachineKeyExists(
        "SOFTWARE\\Classes\\Installer\\Products\\00002109020040800000000000F01FEC"));
}

TEST(Win32Registry, AnAutomationClassCountsForTheMachineOrTheUser) {
    // The class is written for the current user alone, so the true answer below has to come from
    // the user's hive.
    const char* userClass = "Software\\Classes\\Inkveil.ProbeTest\\CLSID";
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, userClass, 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
    EXPECT_TRUE(AutomationClassRegistered("Inkveil.ProbeTest"));
    EXPECT_FALSE(AutomationClassRegistered("Inkveil.NoSuchClass"));
    // RegDeleteKeyA refuses a key that still has subkeys, so CLSID goes first and the class name's
    // own key after it.
    ASSERT_EQ(::RegDeleteKeyA(HKEY_CURRENT_USER, userClass), ERROR_SUCCESS);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Classes\\Inkveil.ProbeTest");
    EXPECT_FALSE(AutomationClassRegistered("Inkveil.ProbeTest"));
}

}  // namespace
}  // namespace inkveil::testing
