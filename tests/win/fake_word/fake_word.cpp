// The in-process server: the fake's DLL entry points, its registration and the test controls.
#include "fake_word.h"

#include <string>

#include "fake_word_model.h"
#include "platform/win32/wide_text.h"

namespace {

using inkveil::platform::ToWide;

// Set by DllMain when the DLL is loaded. DllRegisterServer needs it because a null module handle
// would give the path of the host executable.
HMODULE thisModule = nullptr;
// Owns the characters that FakeWordJournal returns, which is why they outlive the call but are
// overwritten by the next one.
std::string journalCopy;

// Creates or opens the key and writes one string value; a null name sets the key's default value.
LSTATUS SetKeyValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle = nullptr;
    LSTATUS status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                       KEY_SET_VALUE, nullptr, &handle, nullptr);
    if (status == ERROR_SUCCESS) {
        // The size is in bytes and includes the terminating null: L"Fake Word" takes (9 + 1) * 2 =
        // 20.
        status =
            ::RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(handle);
    }
    return status;
}

const std::wstring kClasses = L"Software\\Classes\\";

// "Word.Application" as the class classId, served by serverKey ("InprocServer32" or
// "LocalServer32") from server.
HRESULT RegisterWordApplication(const wchar_t* classIdText, const wchar_t* serverKey,
                                const std::wstring& server, bool apartment) {
    const std::wstring classKey = kClasses + L"CLSID\\" + classIdText;
    // Each write is attempted even if another fails. The ORed statuses are zero exactly when all
    // succeeded; otherwise they mix several codes, so the caller gets a plain E_FAIL.
    LSTATUS failures = SetKeyValue(kClasses + L"Word.Application", nullptr, L"Fake Word") |
                       SetKeyValue(kClasses + L"Word.Application\\CLSID", nullptr, classIdText) |
                       SetKeyValue(classKey, nullptr, L"Fake Word") |
                       SetKeyValue(classKey + L"\\ProgID", nullptr, L"Word.Application") |
                       SetKeyValue(classKey + L"\\" + serverKey, nullptr, server);
    if (apartment) {
        // With this value COM creates the object directly in a caller's single-threaded apartment.
        // It has no meaning for a server in its own process.
        failures |= SetKeyValue(classKey + L"\\" + serverKey, L"ThreadingModel", L"Apartment");
    }
    return failures == ERROR_SUCCESS ? S_OK : E_FAIL;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        thisModule = module;
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, LPVOID* object) {
    // The local server's class id is refused here, as that class is registered by its own
    // executable with CoRegisterClassObject.
    if (classId != fake_word::kInProcessClassId) {
        *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return fake_word::ClassFactory()->QueryInterface(iid, object);
}

STDAPI DllCanUnloadNow() {
    // Keeps the DLL loaded when COM frees unused libraries, so the journal and the chosen failures
    // survive between objects.
    return S_FALSE;
}

STDAPI DllUnregisterServer() {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kClasses + L"Word.Application").c_str());
    // Either registration may be the present one, so both class ids are removed. Keys that do not
    // exist are no error: the results are ignored.
    for (const wchar_t* classId :
         {fake_word::kInProcessClassIdText, fake_word::kLocalServerClassIdText}) {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kClasses + L"CLSID\\" + classId).c_str());
    }
    return S_OK;
}

STDAPI DllRegisterServer() {
    // Clears a local server registration first, so that the ProgID and the class keys describe one
    // server.
    DllUnregisterServer();
    wchar_t modulePath[MAX_PATH] = {};
    ::GetModuleFileNameW(thisModule, modulePath, MAX_PATH);
    return RegisterWordApplication(fake_word::kInProcessClassIdText, L"InprocServer32", modulePath,
                                   true);
}

FAKE_WORD_API long FakeWordRegisterLocalServer(const char* executable) {
    DllUnregisterServer();
    // The registered value is a command line, so the quotes keep a path with spaces together.
    return RegisterWordApplication(fake_word::kLocalServerClassIdText, L"LocalServer32",
                                   L"\"" + ToWide(executable) + L"\"", false);
}

FAKE_WORD_API void FakeWordReset() {
    fake_word::Reset();
}

FAKE_WORD_API void FakeWordFailCall(const char* member, int occurrence, const char* description,
                                    long status) {
    // The separate flag keeps a null description, which means a bare status, apart from an empty
    // one.
    fake_word::FailCall(ToWide(member), occurrence,
                        description != nullptr ? ToWide(description) : L"", description != nullptr,
                        static_cast<HRESULT>(status));
}

FAKE_WORD_API void FakeWordSetApplication(const char* version, const char* startupPath,
                                          const char* path) {
    fake_word::SetApplication(ToWide(version), ToWide(startupPath), ToWide(path));
}

FAKE_WORD_API void FakeWordSetCount(const char* collection, int count) {
    fake_word::SetCount(ToWide(collection), count);
}

FAKE_WORD_API const char* FakeWordJournal() {
    journalCopy = fake_word::Journal();
    return journalCopy.c_str();
}

FAKE_WORD_API long FakeWordLiveObjects() {
    return fake_word::LiveObjects();
}
