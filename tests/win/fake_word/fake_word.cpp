#include "fake_word.h"

#include <cstdio>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"
// After <windows.h>, on which they build.
#include <objbase.h>
#include <oleauto.h>

namespace {

using inkveil::platform::FromWide;
using inkveil::platform::ToWide;

// {5C1B0E2A-7D44-4F6B-9A61-3E2D8C0F1A57}
constexpr CLSID kFakeWordClassId = {
    0x5c1b0e2a, 0x7d44, 0x4f6b, {0x9a, 0x61, 0x3e, 0x2d, 0x8c, 0x0f, 0x1a, 0x57}};
constexpr const wchar_t* kClassIdText = L"{5C1B0E2A-7D44-4F6B-9A61-3E2D8C0F1A57}";

// How a member may be invoked: property get, property put, method.
enum Access : unsigned { kGet = 1, kPut = 2, kCall = 4 };

struct Member {
    const wchar_t* object;
    const wchar_t* name;
    unsigned access;
    const wchar_t* result;  // the kind of object it returns; nullptr for a value or nothing
};

// The object model of the members Inkveil calls. A member's DISPID is its index + 1.
const Member kMembers[] = {
    {L"Application", L"Options", kGet, L"Options"},
    {L"Application", L"Version", kGet, nullptr},
    {L"Application", L"Path", kGet, nullptr},
    {L"Application", L"StartupPath", kGet, nullptr},
    {L"Application", L"ScreenUpdating", kPut, nullptr},
    {L"Application", L"DisplayAlerts", kPut, nullptr},
    {L"Application", L"AutomationSecurity", kPut, nullptr},
    {L"Application", L"Documents", kGet, L"Documents"},
    {L"Application", L"ActiveWindow", kGet, L"Window"},
    {L"Application", L"Selection", kGet, L"Selection"},
    {L"Application", L"Quit", kCall, nullptr},
    {L"Options", L"CheckGrammarAsYouType", kPut, nullptr},
    {L"Options", L"CheckGrammarWithSpelling", kPut, nullptr},
    {L"Options", L"SaveNormalPrompt", kPut, nullptr},
    {L"Options", L"SuggestSpellingCorrections", kPut, nullptr},
    {L"Options", L"CheckSpellingAsYouType", kPut, nullptr},
    {L"Documents", L"Open", kCall, L"Document"},
    {L"Document", L"Sections", kGet, L"Sections"},
    {L"Document", L"Shapes", kGet, L"Shapes"},
    {L"Document", L"InlineShapes", kGet, L"InlineShapes"},
    {L"Document", L"Background", kGet, L"Shape"},
    {L"Document", L"Password", kPut, nullptr},
    {L"Document", L"Close", kCall, nullptr},
    {L"Sections", L"Count", kGet, nullptr},
    {L"Sections", L"Item", kGet | kCall, L"Section"},
    {L"Section", L"Range", kGet, L"Range"},
    {L"Section", L"PageSetup", kGet, L"PageSetup"},
    {L"Section", L"Headers", kGet, L"HeadersFooters"},
    {L"Range", L"Select", kCall, nullptr},
    {L"PageSetup", L"TopMargin", kGet, nullptr},
    {L"PageSetup", L"BottomMargin", kGet, nullptr},
    {L"PageSetup", L"LeftMargin", kGet, nullptr},
    {L"PageSetup", L"RightMargin", kGet, nullptr},
    {L"PageSetup", L"HeaderDistance", kGet, nullptr},
    {L"PageSetup", L"FooterDistance", kGet, nullptr},
    {L"PageSetup", L"PageWidth", kGet, nullptr},
    {L"PageSetup", L"PageHeight", kGet, nullptr},
    {L"HeadersFooters", L"Count", kGet, nullptr},
    {L"HeadersFooters", L"Item", kGet | kCall, L"HeaderFooter"},
    {L"HeaderFooter", L"Exists", kGet, nullptr},
    {L"HeaderFooter", L"Shapes", kGet, L"Shapes"},
    {L"Selection", L"HeaderFooter", kGet, L"HeaderFooter"},
    {L"Selection", L"ShapeRange", kGet, L"Shape"},
    {L"Selection", L"Delete", kCall, nullptr},
    {L"Window", L"View", kGet, L"View"},
    {L"View", L"SeekView", kPut, nullptr},
    {L"Shapes", L"Count", kGet, nullptr},
    {L"Shapes", L"Item", kGet | kCall, L"Shape"},
    {L"Shapes", L"AddTextEffect", kCall, L"Shape"},
    {L"Shapes", L"AddPicture", kCall, L"Shape"},
    {L"Shape", L"Type", kGet, nullptr},
    {L"Shape", L"Width", kGet | kPut, nullptr},
    {L"Shape", L"Height", kGet | kPut, nullptr},
    {L"Shape", L"Rotation", kPut, nullptr},
    {L"Shape", L"LockAspectRatio", kPut, nullptr},
    {L"Shape", L"Select", kCall, nullptr},
    {L"Shape", L"Delete", kCall, nullptr},
    {L"Shape", L"Fill", kGet, L"FillFormat"},
    {L"Shape", L"Line", kGet, L"LineFormat"},
    {L"Shape", L"TextEffect", kGet, L"TextEffectFormat"},
    {L"Shape", L"WrapFormat", kGet, L"WrapFormat"},
    {L"Shape", L"RelativeHorizontalPosition", kPut, nullptr},
    {L"Shape", L"RelativeVerticalPosition", kPut, nullptr},
    {L"Shape", L"Left", kPut, nullptr},
    {L"Shape", L"Top", kPut, nullptr},
    {L"Shape", L"ScaleWidth", kCall, nullptr},
    {L"Shape", L"ScaleHeight", kCall, nullptr},
    {L"Shape", L"PictureFormat", kGet, L"PictureFormat"},
    {L"Shape", L"ZOrder", kCall, nullptr},
    {L"FillFormat", L"Visible", kPut, nullptr},
    {L"FillFormat", L"Solid", kCall, nullptr},
    {L"FillFormat", L"ForeColor", kGet, L"ColorFormat"},
    {L"FillFormat", L"Transparency", kPut, nullptr},
    {L"ColorFormat", L"RGB", kPut, nullptr},
    {L"LineFormat", L"Visible", kPut, nullptr},
    {L"TextEffectFormat", L"NormalizedHeight", kPut, nullptr},
    {L"WrapFormat", L"AllowOverlap", kPut, nullptr},
    {L"WrapFormat", L"Side", kPut, nullptr},
    {L"WrapFormat", L"Type", kPut, nullptr},
    {L"PictureFormat", L"Brightness", kPut, nullptr},
    {L"PictureFormat", L"Contrast", kPut, nullptr},
    {L"InlineShapes", L"Count", kGet, nullptr},
    {L"InlineShapes", L"Item", kGet | kCall, L"InlineShape"},
    {L"InlineShape", L"Type", kGet, nullptr},
    {L"InlineShape", L"Width", kGet, nullptr},
    {L"InlineShape", L"Height", kGet, nullptr},
    {L"InlineShape", L"Delete", kCall, nullptr},
};

struct Failure {
    std::wstring member;
    int occurrence;
    std::wstring description;
    bool withDescription;
    HRESULT status;
};

struct FakeState {
    std::string journal;
    std::string journalCopy;
    int instances = 0;
    std::map<std::wstring, int> counts;
    std::map<std::wstring, int> callsSeen;
    std::vector<Failure> failures;
    std::wstring version;
    std::wstring startupPath;
    std::wstring path;

    void Reset() {
        journal.clear();
        instances = 0;
        counts = {{L"Sections", 1}, {L"HeadersFooters", 3}, {L"Shapes", 0}, {L"InlineShapes", 0}};
        callsSeen.clear();
        failures.clear();
        version = L"16.0";
        startupPath = L"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Word\\STARTUP";
        path = L"C:\\Program Files\\Microsoft Office\\root\\Office16";
    }
};

FakeState& State() {
    static FakeState state = [] {
        FakeState fresh;
        fresh.Reset();
        return fresh;
    }();
    return state;
}

LONG liveObjects = 0;

bool SameName(const wchar_t* a, const wchar_t* b) {
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b) {
        if (std::towlower(*a) != std::towlower(*b)) {
            return false;
        }
    }
    return *a == *b;
}

std::string Describe(const VARIANT& value) {
    char text[64];
    switch (value.vt) {
        case VT_BOOL:
            return "BOOL:" + std::to_string(value.boolVal);
        case VT_I4:
            return "I4:" + std::to_string(value.lVal);
        case VT_R4:
            std::snprintf(text, sizeof text, "R4:%g", static_cast<double>(value.fltVal));
            return text;
        case VT_BSTR:
            return "BSTR:\"" + FromWide({value.bstrVal, ::SysStringLen(value.bstrVal)}) + "\"";
        case VT_ERROR:
            if (value.scode == DISP_E_PARAMNOTFOUND) {
                return "MISSING";
            }
            break;
        default:
            break;
    }
    return "VT" + std::to_string(value.vt);
}

VARIANT TextValue(const std::wstring& text) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = ::SysAllocString(text.c_str());
    return v;
}

VARIANT IntValue(int number) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = number;
    return v;
}

VARIANT SingleValue(float number) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_R4;
    v.fltVal = number;
    return v;
}

VARIANT BoolValue(bool on) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// The values of the members that return no object: an A4 page, pictures 100 points square.
VARIANT ValueOf(const std::wstring& object, const std::wstring& member) {
    FakeState& state = State();
    if (member == L"Count") {
        return IntValue(state.counts[object]);
    }
    if (object == L"Application") {
        return TextValue(member == L"Version" ? state.version
                         : member == L"Path"  ? state.path
                                              : state.startupPath);
    }
    if (object == L"PageSetup") {
        const std::map<std::wstring, float> page = {
            {L"TopMargin", 72.0f},   {L"BottomMargin", 72.0f},   {L"LeftMargin", 90.0f},
            {L"RightMargin", 90.0f}, {L"HeaderDistance", 42.5f}, {L"FooterDistance", 49.5f},
            {L"PageWidth", 595.25f}, {L"PageHeight", 841.75f}};
        return SingleValue(page.at(member));
    }
    if (member == L"Exists") {
        return BoolValue(true);
    }
    if (member == L"Type") {
        return IntValue(object == L"InlineShape" ? 3 : 13);  // a picture
    }
    return SingleValue(100.0f);  // Width, Height
}

void Record(int instance, const std::wstring& object, const Member& member, WORD flags,
            const DISPPARAMS& parameters) {
    std::string line =
        std::to_string(instance) + " " + FromWide(object) + "." + FromWide(member.name) + " ";
    line += (flags & DISPATCH_PROPERTYPUT) != 0                                  ? "put("
            : (flags & DISPATCH_PROPERTYGET) != 0 && (member.access & kGet) != 0 ? "get("
                                                                                 : "call(";
    for (UINT i = 0; i < parameters.cArgs; ++i) {
        line += (i == 0 ? "" : ", ") + Describe(parameters.rgvarg[parameters.cArgs - 1 - i]);
    }
    State().journal += line + ")\n";
}

// The failure chosen for this call, if any.
const Failure* FailureFor(const std::wstring& key) {
    FakeState& state = State();
    const int seen = ++state.callsSeen[key];
    for (const Failure& failure : state.failures) {
        if (failure.member == key && failure.occurrence == seen) {
            return &failure;
        }
    }
    return nullptr;
}

HRESULT Fail(const Failure& failure, EXCEPINFO* exception) {
    if (!failure.withDescription || exception == nullptr) {
        return failure.status;
    }
    *exception = EXCEPINFO{};
    exception->bstrSource = ::SysAllocString(L"Microsoft Word");
    exception->bstrDescription = ::SysAllocString(failure.description.c_str());
    exception->scode = failure.status;
    return DISP_E_EXCEPTION;
}

class FakeObject final : public IDispatch {
  public:
    FakeObject(std::wstring kind, int instance) : kind_(std::move(kind)), instance_(instance) {
        ::InterlockedIncrement(&liveObjects);
    }
    ~FakeObject() { ::InterlockedDecrement(&liveObjects); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (count != 1) {
            return E_INVALIDARG;
        }
        for (std::size_t i = 0; i < std::size(kMembers); ++i) {
            if (kind_ == kMembers[i].object && SameName(kMembers[i].name, names[0])) {
                ids[0] = static_cast<DISPID>(i + 1);
                return S_OK;
            }
        }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT*) override {
        if (id < 1 || static_cast<std::size_t>(id) > std::size(kMembers) ||
            kind_ != kMembers[id - 1].object) {
            return DISP_E_MEMBERNOTFOUND;
        }
        const Member& member = kMembers[id - 1];
        const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
        const bool allowed =
            put ? (member.access & kPut) != 0
                : ((flags & DISPATCH_METHOD) != 0 && (member.access & kCall) != 0) ||
                      ((flags & DISPATCH_PROPERTYGET) != 0 && (member.access & kGet) != 0);
        if (!allowed) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if (put && (parameters->cArgs != 1 || parameters->cNamedArgs != 1 ||
                    parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)) {
            return DISP_E_PARAMNOTOPTIONAL;
        }
        Record(instance_, kind_, member, flags, *parameters);
        const std::wstring key = kind_ + L"." + member.name;
        if (const Failure* failure = FailureFor(key)) {
            return Fail(*failure, exception);
        }
        if (put || result == nullptr) {
            return S_OK;
        }
        if (member.result == nullptr) {
            *result = (member.access & kGet) != 0 ? ValueOf(kind_, member.name) : VARIANT{};
            return S_OK;
        }
        if (std::wstring(member.name) == L"Item") {
            const int count = State().counts[kind_];
            VARIANT index;
            ::VariantInit(&index);
            if (parameters->cArgs != 1 ||
                FAILED(::VariantChangeType(&index, &parameters->rgvarg[0], 0, VT_I4)) ||
                index.lVal < 1 || index.lVal > count) {
                return DISP_E_BADINDEX;
            }
        }
        result->vt = VT_DISPATCH;
        result->pdispVal = new FakeObject(member.result, instance_);
        return S_OK;
    }

  private:
    std::wstring kind_;
    int instance_;
    ULONG references_ = 1;
};

class FakeWordClassFactory final : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // A static object: its lifetime is the DLL's.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        FakeState& state = State();
        const int instance = ++state.instances;
        state.journal += std::to_string(instance) + " Application create\n";
        FakeObject* application = new FakeObject(L"Application", instance);
        const HRESULT hr = application->QueryInterface(iid, object);
        application->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

FakeWordClassFactory classFactory;
HMODULE thisModule = nullptr;

LSTATUS SetKeyValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle = nullptr;
    LSTATUS status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                       KEY_SET_VALUE, nullptr, &handle, nullptr);
    if (status == ERROR_SUCCESS) {
        status =
            ::RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(handle);
    }
    return status;
}

const std::wstring kClasses = L"Software\\Classes\\";

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        thisModule = module;
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, LPVOID* object) {
    if (classId != kFakeWordClassId) {
        *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return classFactory.QueryInterface(iid, object);
}

STDAPI DllCanUnloadNow() {
    return S_FALSE;
}

STDAPI DllRegisterServer() {
    wchar_t modulePath[MAX_PATH] = {};
    ::GetModuleFileNameW(thisModule, modulePath, MAX_PATH);
    const std::wstring classKey = kClasses + L"CLSID\\" + kClassIdText;
    const LSTATUS failures =
        SetKeyValue(kClasses + L"Word.Application", nullptr, L"Fake Word") |
        SetKeyValue(kClasses + L"Word.Application\\CLSID", nullptr, kClassIdText) |
        SetKeyValue(classKey, nullptr, L"Fake Word") |
        SetKeyValue(classKey + L"\\ProgID", nullptr, L"Word.Application") |
        SetKeyValue(classKey + L"\\InprocServer32", nullptr, modulePath) |
        SetKeyValue(classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
    return failures == ERROR_SUCCESS ? S_OK : E_FAIL;
}

STDAPI DllUnregisterServer() {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kClasses + L"Word.Application").c_str());
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kClasses + L"CLSID\\" + kClassIdText).c_str());
    return S_OK;
}

FAKE_WORD_API void FakeWordReset() {
    State().Reset();
}

FAKE_WORD_API void FakeWordFailCall(const char* member, int occurrence, const char* description,
                                    long status) {
    State().failures.push_back(Failure{ToWide(member), occurrence,
                                       description != nullptr ? ToWide(description) : L"",
                                       description != nullptr, static_cast<HRESULT>(status)});
}

FAKE_WORD_API void FakeWordSetApplication(const char* version, const char* startupPath,
                                          const char* path) {
    State().version = ToWide(version);
    State().startupPath = ToWide(startupPath);
    State().path = ToWide(path);
}

FAKE_WORD_API void FakeWordSetCount(const char* collection, int count) {
    State().counts[ToWide(collection)] = count;
}

FAKE_WORD_API const char* FakeWordJournal() {
    State().journalCopy = State().journal;
    return State().journalCopy.c_str();
}

FAKE_WORD_API long FakeWordLiveObjects() {
    return liveObjects;
}
