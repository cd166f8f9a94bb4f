/*
 * Makes the fake Word reachable through COM for a test and withdraws it afterwards. The in-process
 * form calls the registration entry points exported by fake_word.dll, then resets the fake. The
 * local-server form does the same through its member, then registers the server executable, starts
 * it by its ProgID and holds one connection until destruction.
 */
#include "fake_word_registration.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/paths.h"
#include "platform/win32/windows_api.h"

namespace inkveil::testing {

namespace {

HRESULT CallServerEntry(const char* name) {
    // GetModuleHandleW finds only a module already loaded into this process and does not load one,
    // so the DLL has to be there before the first call.
    const HMODULE module = ::GetModuleHandleW(L"fake_word.dll");
    const auto entry = module == nullptr ? nullptr : ::GetProcAddress(module, name);
    if (entry == nullptr) {
        ADD_FAILURE() << "fake_word.dll has no " << name;
        return E_FAIL;
    }
    return reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(reinterpret_cast<void*>(entry))();
}

}  // namespace

FakeWordRegistration::FakeWordRegistration() {
    EXPECT_EQ(CallServerEntry("DllRegisterServer"), S_OK);
    FakeWordReset();
}

FakeWordRegistration::~FakeWordRegistration() {
    Unregister();
}

void FakeWordRegistration::Unregister() {
    CallServerEntry("DllUnregisterServer");
}

std::vector<std::string> FakeWordRegistration::Journal() {
    std::vector<std::string> lines;
    std::istringstream journal(FakeWordJournal());
    for (std::string line; std::getline(journal, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> FakeWordRegistration::JournalLinesWith(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& line : Journal()) {
        if (line.find(text) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// S_FALSE, for a thread already initialized the same way, also counts as success and needs its own
// CoUninitialize; a failed call must not be balanced by one.
FakeWordLocalServer::FakeWordLocalServer()
    : apartment_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    const std::string server = platform::ApplicationFolder() + "\\fake_word_server.exe";
    EXPECT_EQ(FakeWordRegisterLocalServer(server.c_str()), S_OK);
    CLSID classId{};
    EXPECT_EQ(::CLSIDFromProgID(L"Word.Application", &classId), S_OK);
    IDispatch* application = nullptr;
    const HRESULT hr = ::CoCreateInstance(classId, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                          reinterpret_cast<void**>(&application));
    if (FAILED(hr) || application == nullptr) {
        ADD_FAILURE() << "the local server did not start: " << std::hex << hr;
        return;
    }
    controls_.emplace(application);
}

FakeWordLocalServer::~FakeWordLocalServer() {
    // Released by hand because members are destroyed after this body, when the apartment would
    // already be gone.
    controls_.reset();
    if (apartment_) {
        ::CoUninitialize();
    }
}

}  // namespace inkveil::testing
