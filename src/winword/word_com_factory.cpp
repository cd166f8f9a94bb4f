#include "winword/word_com.h"

#include <memory>
#include <string>

#include "platform/win32/wide_text.h"
#include "winword/com_api.h"
#include "winword/com_error.h"
#include "winword/com_objects.h"
#include "winword/message_filter.h"

namespace inkveil::winword {

namespace {

// The calling thread as a COM apartment for the factory's lifetime.
class Apartment {
  public:
    Apartment() {
        const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE: already an apartment of this kind, which must be balanced as well.
        // RPC_E_CHANGED_MODE: already a multithreaded apartment, which serves as it is.
        initialised_ = SUCCEEDED(hr);
    }
    ~Apartment() {
        if (initialised_) {
            ::CoUninitialize();
        }
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

  private:
    bool initialised_ = false;
};

bool MeansNotInstalled(HRESULT hr) {
    return hr == CO_E_CLASSSTRING || hr == REGDB_E_CLASSNOTREG || hr == REGDB_E_READREGDB ||
           hr == CO_E_APPNOTFOUND;
}

std::string NotInstalledText(const std::string& progId) {
    return "没有安装 Microsoft Word 或兼容的文字处理软件（“" + progId + "”未注册）";
}

class WordComFactory final : public word::ApplicationFactory {
  public:
    std::unique_ptr<word::Application> Create(const std::string& progId) override {
        CLSID classId{};
        HRESULT hr = ::CLSIDFromProgID(platform::ToWide(progId).c_str(), &classId);
        if (FAILED(hr)) {
            throw word::AutomationError(MeansNotInstalled(hr) ? NotInstalledText(progId)
                                                              : SystemErrorText(hr));
        }
        // Word is a local server; an in-process one registered under the same name serves too.
        IDispatch* application = nullptr;
        hr = ::CoCreateInstance(classId, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER,
                                IID_IDispatch, reinterpret_cast<void**>(&application));
        if (FAILED(hr) || application == nullptr) {
            throw word::AutomationError(MeansNotInstalled(hr) ? NotInstalledText(progId)
                                                              : SystemErrorText(hr));
        }
        return MakeApplication(Dispatch(application));
    }

  private:
    // Declared in this order so that the filter goes before the apartment.
    Apartment apartment_;
    ScopedMessageFilter filter_;
};

}  // namespace

std::unique_ptr<word::ApplicationFactory> MakeWordComFactory() {
    return std::make_unique<WordComFactory>();
}

}  // namespace inkveil::winword
