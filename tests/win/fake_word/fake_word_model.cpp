/*
 * Answers late-bound Automation calls from one table of members instead of a class for each kind
 * of object. The class factory makes an application object; a client turns a name into a DISPID
 * with GetIDsOfNames and passes it to Invoke, which checks the access, journals the call, looks
 * for a chosen failure and then gives a value or a new child object. An object knows just its kind
 * and its application's number. Puts are journaled but not stored, so a later get is unaffected by
 * them. Journal, counts and failures are shared by all instances in the process.
 */
#include "fake_word_model.h"

#include <cstdio>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"

namespace fake_word {

namespace {

using inkveil::platform::FromWide;
using inkveil::platform::ToWide;

// How a member may be invoked: property get, property put, method.
enum Access : unsigned { kGet = 1, kPut = 2, kCall = 4 };

// One row of the table. GetIDsOfNames matches object and name, Invoke checks access, and result
// becomes the kind of the object that is returned, so it must itself appear in the object column
// for that child to have members.
struct Member {
    const wchar_t* object;
    const wchar_t* name;
    // Access bits combined: kGet | kCall is 5, as for Item, which a client may invoke as a
    // property or as a method.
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
    // The controls of the tests, for the local server in its own process; not journaled.
    {L"Application", L"FakeJournal", kGet, nullptr},
    {L"Application", L"FakeFailCall", kCall, nullptr},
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
    {L"Range", L"ShapeRange", kGet, L"ShapeRange"},
    {L"ShapeRange", L"Count", kGet, nullptr},
    {L"ShapeRange", L"Item", kGet | kCall, L"Shape"},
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
    {L"HeaderFooter", L"LinkToPrevious", kGet, nullptr},
    {L"HeaderFooter", L"Range", kGet, L"Range"},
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
    {L"Shape", L"Name", kGet | kPut, nullptr},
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
    {L"WrapFormat", L"Type", kGet | kPut, nullptr},
    {L"PictureFormat", L"Brightness", kPut, nullptr},
    {L"PictureFormat", L"Contrast", kPut, nullptr},
    {L"InlineShapes", L"Count", kGet, nullptr},
    {L"InlineShapes", L"Item", kGet | kCall, L"InlineShape"},
    {L"InlineShape", L"Type", kGet, nullptr},
    {L"InlineShape", L"Width", kGet, nullptr},
    {L"InlineShape", L"Height", kGet, nullptr},
    {L"InlineShape", L"Delete", kCall, nullptr},
};

// A failure stays in the list after it was used, but cannot match twice, because the call count it
// is compared with only grows until Reset.
struct Failure {
    std::wstring member;
    // Counted from the last Reset, not from the moment the failure was chosen: if the member was
    // already called once, 2 means its next call and 1 never matches.
    int occurrence;
    std::wstring description;
    bool withDescription;
    HRESULT status;
};

struct FakeState {
    std::string journal;
    // The number given to the latest application object; the next one gets this plus one.
    int instances = 0;
    // Items by kind of collection. A kind without an entry, such as ShapeRange after Reset, is
    // read as 0.
    std::map<std::wstring, int> counts;
    // Calls so far under the key "Object.Member", whichever instance made them.
    std::map<std::wstring, int> callsSeen;
    std::vector<Failure> failures;
    std::wstring version;
    std::wstring startupPath;
    std::wstring path;

    // Leaves existing objects and their live count alone. An object held across a reset keeps its
    // old instance number while new applications start again at 1, so release objects first to
    // keep the journal unambiguous.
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

// The state is built on first use and already reset, so the counts and paths are right in the
// local server too, where main never calls Reset.
FakeState& State() {
    static FakeState state = [] {
        FakeState fresh;
        fresh.Reset();
        return fresh;
    }();
    return state;
}

LONG liveObjects = 0;
// Stays null unless OnLastObjectReleased sets it; the local server uses it to end its message
// loop.
void (*lastObjectReleased)() = nullptr;

// Automation names are matched without regard to case, so a client may ask for "open" and get
// Open.
bool SameName(const wchar_t* a, const wchar_t* b) {
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b) {
        if (std::towlower(*a) != std::towlower(*b)) {
            return false;
        }
    }
    // The loop ends with the shorter name. The names are equal if both ended there: for "Open" and
    // "OpenAs" this compares the null with 'A' and gives false.
    return *a == *b;
}

// The text is part of the journal format that tests search for, so a change here changes what they
// must expect.
std::string Describe(const VARIANT& value) {
    char text[64];
    switch (value.vt) {
        case VT_BOOL:
            // A true VARIANT_BOOL is -1, so true is written "BOOL:-1" and false "BOOL:0".
            return "BOOL:" + std::to_string(value.boolVal);
        case VT_I4:
            return "I4:" + std::to_string(value.lVal);
        case VT_R4:
            // %g drops trailing zeros: 72.0f becomes "R4:72" and 0.5f "R4:0.5".
            std::snprintf(text, sizeof text, "R4:%g", static_cast<double>(value.fltVal));
            return text;
        case VT_BSTR:
            // SysStringLen gives 0 for a null BSTR, so that is journaled like an empty string.
            return "BSTR:\"" + FromWide({value.bstrVal, ::SysStringLen(value.bstrVal)}) + "\"";
        case VT_DISPATCH:
            return "DISPATCH";
        case VT_ERROR:
            if (value.scode == DISP_E_PARAMNOTFOUND) {
                return "MISSING";
            }
            // An error value other than an omitted argument goes on to the general form and is
            // written "VT10".
            break;
        default:
            break;
    }
    return "VT" + std::to_string(value.vt);
}

// The VARIANT owns the new BSTR, and whoever receives it must clear it. Invoke and Control pass
// that duty on to the client with the result.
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
        // Here object is the collection's kind, so HeadersFooters.Count gives 3 after a reset.
        return IntValue(state.counts[object]);
    }
    if (object == L"Application") {
        // StartupPath is what remains: the other Application members that return a value are
        // Version, Path and FakeJournal, and Control answers the last before this is reached.
        return TextValue(member == L"Version" ? state.version
                         : member == L"Path"  ? state.path
                                              : state.startupPath);
    }
    if (object == L"PageSetup") {
        const std::map<std::wstring, float> page = {
            {L"TopMargin", 72.0f},   {L"BottomMargin", 72.0f},   {L"LeftMargin", 90.0f},
            {L"RightMargin", 90.0f}, {L"HeaderDistance", 42.5f}, {L"FooterDistance", 49.5f},
            {L"PageWidth", 595.25f}, {L"PageHeight", 841.75f}};
        // at throws for a name that is not in the map, so a PageSetup member added to kMembers
        // needs its value here as well.
        return SingleValue(page.at(member));
    }
    if (member == L"Exists") {
        return BoolValue(true);
    }
    if (member == L"LinkToPrevious") {
        return BoolValue(false);
    }
    if (member == L"Name") {
        return TextValue(L"图片 1");
    }
    // Must come before the general Type test below, which would answer 13 for WrapFormat.Type.
    if (object == L"WrapFormat") {
        return IntValue(3);  // in front of the text
    }
    if (member == L"Type") {
        return IntValue(object == L"InlineShape" ? 3 : 13);  // a picture
    }
    return SingleValue(100.0f);  // Width, Height
}

// Called before the failure lookup, so a call that is made to fail is journaled too.
void Record(int instance, const std::wstring& object, const Member& member, WORD flags,
            const DISPPARAMS& parameters) {
    std::string line =
        std::to_string(instance) + " " + FromWide(object) + "." + FromWide(member.name) + " ";
    // A client may set the method and the property get flag together. The table then decides:
    // Documents.Open, a method, is written "call(", while Sections.Item, which allows both, is
    // written "get(".
    line += (flags & DISPATCH_PROPERTYPUT) != 0                                  ? "put("
            : (flags & DISPATCH_PROPERTYGET) != 0 && (member.access & kGet) != 0 ? "get("
                                                                                 : "call(";
    for (UINT i = 0; i < parameters.cArgs; ++i) {
        // rgvarg holds the arguments last to first. Of three, i = 0 reads rgvarg[2], so the
        // journal shows them in the order of the call.
        line += (i == 0 ? "" : ", ") + Describe(parameters.rgvarg[parameters.cArgs - 1 - i]);
    }
    State().journal += line + ")\n";
}

// The failure chosen for this call, if any.
const Failure* FailureFor(const std::wstring& key) {
    FakeState& state = State();
    // Counts every journaled call, even when no failure is chosen, so that occurrences chosen
    // later still refer to the whole run.
    const int seen = ++state.callsSeen[key];
    for (const Failure& failure : state.failures) {
        if (failure.member == key && failure.occurrence == seen) {
            // Points into the vector, so it is valid until a failure is added or the state is
            // reset. Invoke uses it at once.
            return &failure;
        }
    }
    return nullptr;
}

HRESULT Fail(const Failure& failure, EXCEPINFO* exception) {
    // Without a place for the description the bare status is all that can be reported.
    if (!failure.withDescription || exception == nullptr) {
        return failure.status;
    }
    *exception = EXCEPINFO{};
    // Both strings belong to the caller from here on, as IDispatch::Invoke prescribes for
    // EXCEPINFO.
    exception->bstrSource = ::SysAllocString(L"Microsoft Word");
    exception->bstrDescription = ::SysAllocString(failure.description.c_str());
    exception->scode = failure.status;
    return DISP_E_EXCEPTION;
}

// FakeJournal: the journal as text. FakeFailCall(member, occurrence, description): as FailCall
// with a description and DISP_E_EXCEPTION.
HRESULT Control(const std::wstring& name, const DISPPARAMS& parameters, VARIANT* result) {
    // The name comes from the table, not from the client, so an exact comparison is enough
    // whatever case the client used.
    if (name == L"FakeJournal") {
        if (result != nullptr) {
            *result = TextValue(ToWide(State().journal));
        }
        return S_OK;
    }
    const VARIANT* arguments = parameters.rgvarg;  // last to first
    // For FakeFailCall("Documents.Open", 2, "busy") arguments[2] is the member, arguments[1] the 2
    // and arguments[0] the description. The types must match exactly; nothing is converted.
    if (parameters.cArgs != 3 || arguments[2].vt != VT_BSTR || arguments[1].vt != VT_I4 ||
        arguments[0].vt != VT_BSTR) {
        return DISP_E_TYPEMISMATCH;
    }
    State().failures.push_back(Failure{arguments[2].bstrVal, static_cast<int>(arguments[1].lVal),
                                       arguments[0].bstrVal, true, DISP_E_EXCEPTION});
    return S_OK;
}

// One object of any kind in the table. It starts with one reference, which belongs to whoever
// created it, and deletes itself when the last is released.
class FakeObject final : public IDispatch {
  public:
    FakeObject(std::wstring kind, int instance) : kind_(std::move(kind)), instance_(instance) {
        ::InterlockedIncrement(&liveObjects);
    }
    ~FakeObject() {
        // Counts objects of every kind, so a child that is still held keeps the local server
        // running after its application object is released.
        if (::InterlockedDecrement(&liveObjects) == 0 && lastObjectReleased != nullptr) {
            lastObjectReleased();
        }
    }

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
        // Kept in a local because references_ is gone once the object has deleted itself.
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // Offers no type information, so clients have to look names up through GetIDsOfNames.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        // More than one name would mean named arguments, which the table does not describe.
        if (count != 1) {
            return E_INVALIDARG;
        }
        for (std::size_t i = 0; i < std::size(kMembers); ++i) {
            // The kind is part of the match because names repeat: Count of Sections and Count of
            // Shapes are different rows with different DISPIDs.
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
        // Negative ids such as DISPID_UNKNOWN are stopped before the cast to an unsigned type. The
        // kind check refuses an id that was looked up on an object of another kind.
        if (id < 1 || static_cast<std::size_t>(id) > std::size(kMembers) ||
            kind_ != kMembers[id - 1].object) {
            return DISP_E_MEMBERNOTFOUND;
        }
        const Member& member = kMembers[id - 1];
        const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
        // A put needs kPut. Otherwise one flag that the table allows is enough: with method and
        // get both set, Application.Options passes as a get.
        const bool allowed =
            put ? (member.access & kPut) != 0
                : ((flags & DISPATCH_METHOD) != 0 && (member.access & kCall) != 0) ||
                      ((flags & DISPATCH_PROPERTYGET) != 0 && (member.access & kGet) != 0);
        if (!allowed) {
            return DISP_E_MEMBERNOTFOUND;
        }
        // Automation passes the new value of a property as a single argument named
        // DISPID_PROPERTYPUT. A call refused up to here leaves no journal line and does not count
        // as an occurrence.
        if (put && (parameters->cArgs != 1 || parameters->cNamedArgs != 1 ||
                    parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)) {
            return DISP_E_PARAMNOTOPTIONAL;
        }
        // Handled before Record and FailureFor, so reading the journal does not change it and the
        // controls cannot be made to fail.
        if (std::wstring(member.name).starts_with(L"Fake")) {
            return Control(member.name, *parameters, result);
        }
        Record(instance_, kind_, member, flags, *parameters);
        const std::wstring key = kind_ + L"." + member.name;
        if (const Failure* failure = FailureFor(key)) {
            return Fail(*failure, exception);
        }
        // Without a result pointer no child is created, since nobody could release it; the index
        // of Item then goes unchecked as well.
        if (put || result == nullptr) {
            return S_OK;
        }
        // A method that returns nothing, such as Close, gives an empty VARIANT.
        if (member.result == nullptr) {
            *result = (member.access & kGet) != 0 ? ValueOf(kind_, member.name) : VARIANT{};
            return S_OK;
        }
        // Indexes start at 1: with a count of 3, 1 to 3 are accepted and 0 and 4 are refused.
        // After a reset Shapes has count 0, so each index fails until SetCount raises it;
        // AddPicture and AddTextEffect do not.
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
        // The first reference goes to the caller with the pointer. Each call makes a new object,
        // so getting the same member twice gives two, both journaled under this application's
        // number.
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
            // Needs no AddRef, as the factory is not reference counted.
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
        // The number is used up and the creation journaled even if the interface asked for is then
        // refused.
        const int instance = ++state.instances;
        state.journal += std::to_string(instance) + " Application create\n";
        FakeObject* application = new FakeObject(L"Application", instance);
        const HRESULT hr = application->QueryInterface(iid, object);
        // Drops the creator's reference. After a successful query the count goes from 2 to 1,
        // which is the caller's; after a refused one it goes from 1 to 0 and the object is
        // deleted.
        application->Release();
        return hr;
    }
    // Holds nothing: the local server's life depends on its objects alone, and the DLL stays
    // loaded anyway.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

FakeWordClassFactory classFactory;

}  // namespace

// {5C1B0E2A-7D44-4F6B-9A61-3E2D8C0F1A57}
const CLSID kInProcessClassId = {
    0x5c1b0e2a, 0x7d44, 0x4f6b, {0x9a, 0x61, 0x3e, 0x2d, 0x8c, 0x0f, 0x1a, 0x57}};
// Must spell the same id as kInProcessClassId: this one goes into the registry, and
// DllGetClassObject compares with the other.
const wchar_t* const kInProcessClassIdText = L"{5C1B0E2A-7D44-4F6B-9A61-3E2D8C0F1A57}";
// {8E3F41C6-2B9D-4A07-B5E8-61D0C7A93F24}
const CLSID kLocalServerClassId = {
    0x8e3f41c6, 0x2b9d, 0x4a07, {0xb5, 0xe8, 0x61, 0xd0, 0xc7, 0xa9, 0x3f, 0x24}};
// Must likewise agree with kLocalServerClassId, under which the local server's main registers the
// factory.
const wchar_t* const kLocalServerClassIdText = L"{8E3F41C6-2B9D-4A07-B5E8-61D0C7A93F24}";

IClassFactory* ClassFactory() {
    return &classFactory;
}

void Reset() {
    State().Reset();
}

void FailCall(const std::wstring& member, int occurrence, const std::wstring& description,
              bool withDescription, HRESULT status) {
    State().failures.push_back(Failure{member, occurrence, description, withDescription, status});
}

void SetApplication(const std::wstring& version, const std::wstring& startupPath,
                    const std::wstring& path) {
    State().version = version;
    State().startupPath = startupPath;
    State().path = path;
}

// The name must be written exactly as in kMembers, since counts are looked up by kind. One count
// serves all collections of that kind: "Shapes" sets it for documents and headers alike.
void SetCount(const std::wstring& collection, int count) {
    State().counts[collection] = count;
}

// A reference to the live text, which grows with later calls and is emptied by Reset; copy it to
// keep a snapshot.
const std::string& Journal() {
    return State().journal;
}

long LiveObjects() {
    return liveObjects;
}

// Holds one handler, and a second call replaces it. It runs inside the last object's destructor,
// so it should just signal, as EndServing does by posting WM_QUIT.
void OnLastObjectReleased(void (*handler)()) {
    lastObjectReleased = handler;
}

}  // namespace fake_word
