#include "fake_word_registration.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/win32/windows_api.h"

namespace inkveil::test {

namespace {

HRESULT CallServerEntry(const char* name) {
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

}  // namespace inkveil::test
