// The start-up probe through the COM adapter and the fake "Word.Application", with the
// compatibility pack's key looked up in the prefix's own registry.
#include "app/word_probe.h"

#include <gtest/gtest.h>

#include <optional>

#include "fake_word_registration.h"
#include "platform/registry.h"
#include "platform/win32/windows_api.h"
#include "winword/word_com.h"

namespace inkveil::testing {

using inkveil::app::kCompatibilityPackKey;
using inkveil::app::ProbeWordProcessor;
using inkveil::app::WordProbeResult;

namespace {

// The compatibility pack installed for as long as it lives.
class CompatibilityPack {
  public:
    // Reports a failure with EXPECT, as the ASSERT macros return from the function and cannot be
    // used in a constructor.
    CompatibilityPack() {
        HKEY key = nullptr;
        EXPECT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kCompatibilityPackKey, 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }
    // Without this the key would stay in the registry and change the answer for later cases
    // without the pack.
    ~CompatibilityPack() { ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kCompatibilityPackKey); }
};

// Goes the whole way of a start-up: creates the application, probes it with the real registry
// lookup and quits. The result is kept before Quit, which must be the last call the journal
// records.
WordProbeResult Probe() {
    const auto factory = winword::MakeWordComFactory();
    const auto application = factory->Create(word::kWordProgId);
    const WordProbeResult result =
        ProbeWordProcessor(*application, platform::LocalMachineKeyExists);
    application->Quit();
    return result;
}

TEST(WordProbeThroughCom, TellsWordFromKingsoftAndFindsDocxSupport) {
    struct Case {
        const char* version;
        const char* startupPath;
        const char* path;
        bool compatibilityPack;
        // In the order page digit, .docx support, one instance per document.
        WordProbeResult expected;
    };
    const char* officeStartup = "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Word\\STARTUP";
    // Version 11.0 supports .docx only with the pack's key, while 12.0 and 16.0 need no key.
    // Version 9.0 is the one here with digit 2. Either folder can give Kingsoft away: in the fifth
    // case just the start-up path names it, in the sixth just the installation path, in capitals,
    // so letter case must not matter.
    const Case cases[] = {
        {"16.0",
         officeStartup,
         "C:\\Program Files\\Microsoft Office\\root\\Office16",
         false,
         {'1', true, false}},
        {"11.0",
         officeStartup,
         "C:\\Program Files\\Microsoft Office\\OFFICE11",
         false,
         {'1', false, false}},
        {"11.0",
         officeStartup,
         "C:\\Program Files\\Microsoft Office\\OFFICE11",
         true,
         {'1', true, false}},
        {"9.0",
         officeStartup,
         "C:\\Program Files\\Microsoft Office\\Office",
         false,
         {'2', false, false}},
        {"12.0",
         "C:\\Users\\user\\AppData\\Roaming\\kingsoft\\office6\\startup",
         "C:\\Program Files\\WPS Office\\office6",
         false,
         {'1', true, true}},
        {"11.1",
         "D:\\wps\\startup",
         "D:\\金山\\KINGSOFT\\WPS Office\\office6",
         false,
         {'1', false, true}},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that values and journal do not carry over from the one
        // before.
        FakeWordRegistration registration;
        FakeWordSetApplication(c.version, c.startupPath, c.path);
        // Filled only when the case asks for it. It is destroyed at the end of each round, which
        // takes the key away before the next case.
        std::optional<CompatibilityPack> pack;
        if (c.compatibilityPack) {
            pack.emplace();
        }
        const WordProbeResult result = Probe();
        EXPECT_EQ(result.PageDigit, c.expected.PageDigit) << c.version << " " << c.path;
        EXPECT_EQ(result.DocxSupported, c.expected.DocxSupported) << c.version << " " << c.path;
        EXPECT_EQ(result.InstancePerDocument, c.expected.InstancePerDocument)
            << c.version << " " << c.path;
        EXPECT_EQ(FakeWordRegistration::Journal().back(), "1 Application.Quit call()");
    }
}

TEST(WordProbeThroughCom, AFailingStepCountsAsGivingNothing) {
    FakeWordRegistration registration;
    // Had they been read, these values would give digit 1 and .docx support, as 16.0 does above.
    // The opposite answers below therefore come from the failure alone.
    FakeWordSetApplication("16.0", "C:\\kingsoft\\startup", "C:\\Kingsoft\\office6");
    // The code is COM's "call rejected by callee". The cast is needed because the constant does
    // not fit a signed long as written.
    FakeWordFailCall("Application.Version", 1, "服务器正忙", static_cast<long>(0x80010001));
    FakeWordFailCall("Application.StartupPath", 1, nullptr, E_FAIL);
    // Neither failure may leave the probe as an exception: each step is given up by itself and the
    // later ones still run.
    const WordProbeResult result = Probe();
    // An unknown version counts like an old one, with the same digit as 9.0, and without the
    // pack's key there is no .docx support.
    EXPECT_EQ(result.PageDigit, '2');
    EXPECT_FALSE(result.DocxSupported);
    EXPECT_TRUE(result.InstancePerDocument) << "the installation folder alone tells it";
}

}  // namespace
}  // namespace inkveil::testing
