/*
 * Calls members of an automation object by name. Get, Put and Call differ in the flags they give
 * Invoke, which resolves the name through IdOf and sends the arguments. GetObjectOf and
 * CallForObject hand the result to ObjectFrom, which makes a new owning Dispatch of it.
 */
#include "winword/dispatch.h"

#include <string>

#include "platform/win32/wide_text.h"
#include "watermark/word.h"
#include "winword/com_error.h"

namespace inkveil::winword {

Dispatch::~Dispatch() {
    if (object_ != nullptr) {
        object_->Release();
    }
}

// The source is left null so that only one destructor releases the reference. It must not be
// called again, since IdOf would dereference the null.
Dispatch::Dispatch(Dispatch&& other) noexcept
    : object_(std::exchange(other.object_, nullptr)), ids_(std::move(other.ids_)) {}

Variant Dispatch::Get(std::wstring_view member, std::vector<Variant> arguments) {
    // Both flags are set because a component may offer a member with arguments, such as Item, as
    // either a property or a method.
    return Invoke(member, DISPATCH_PROPERTYGET | DISPATCH_METHOD, arguments);
}

void Dispatch::Put(std::wstring_view member, Variant value) {
    std::vector<Variant> arguments;
    arguments.push_back(std::move(value));
    Invoke(member, DISPATCH_PROPERTYPUT, arguments);
}

Variant Dispatch::Call(std::wstring_view member, std::vector<Variant> arguments) {
    return Invoke(member, DISPATCH_METHOD, arguments);
}

Dispatch Dispatch::GetObjectOf(std::wstring_view member, std::vector<Variant> arguments) {
    return ObjectFrom(Get(member, std::move(arguments)), member);
}

Dispatch Dispatch::CallForObject(std::wstring_view member, std::vector<Variant> arguments) {
    return ObjectFrom(Call(member, std::move(arguments)), member);
}

DISPID Dispatch::IdOf(std::wstring_view member) {
    for (const auto& [name, id] : ids_) {
        if (name == member) {
            return id;
        }
    }
    // GetIDsOfNames needs a writable, terminated string, which a view does not promise. A name
    // that fails is not cached.
    std::wstring name(member);
    LPOLESTR names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) {
        throw word::AutomationError(SystemErrorText(hr) + " (" + platform::FromWide(member) + ")");
    }
    ids_.emplace_back(std::move(name), id);
    return id;
}

Variant Dispatch::Invoke(std::wstring_view member, WORD flags, std::vector<Variant>& arguments) {
    const DISPID id = IdOf(member);
    // IDispatch takes the arguments last to first. The array borrows the values, which stay
    // owned by arguments.
    std::vector<VARIANTARG> reversed;
    reversed.reserve(arguments.size());
    // For ScaleWidth(0.5, true, 0) the array holds 0, true, 0.5.
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) {
        reversed.push_back(argument->raw());
    }
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{};
    parameters.rgvarg = reversed.data();
    parameters.cArgs = static_cast<UINT>(reversed.size());
    // A property put must name its value with DISPID_PROPERTYPUT; components reject it otherwise.
    if ((flags & DISPATCH_PROPERTYPUT) != 0) {
        parameters.rgdispidNamedArgs = &putId;
        parameters.cNamedArgs = 1;
    }
    Variant result;
    EXCEPINFO exception{};
    UINT argumentError = 0;
    const HRESULT hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                                       (flags & DISPATCH_PROPERTYPUT) != 0 ? nullptr : result.get(),
                                       &exception, &argumentError);
    if (FAILED(hr)) {
        ThrowCallFailure(hr, &exception);
    }
    return result;
}

Dispatch ObjectFrom(Variant value, std::wstring_view member) {
    VARIANT& raw = *value.get();
    IDispatch* object = nullptr;
    if (raw.vt == VT_DISPATCH && raw.pdispVal != nullptr) {
        object = raw.pdispVal;
        // The new Dispatch releases one reference when destroyed, so it needs its own besides the
        // one in value.
        object->AddRef();
    } else if (raw.vt == VT_UNKNOWN && raw.punkVal != nullptr) {
        // A failed query leaves object null and so ends in the exception below.
        raw.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
    }
    if (object == nullptr) {
        throw word::AutomationError("“" + platform::FromWide(member) + "”没有返回对象");
    }
    return Dispatch(object);
}

}  // namespace inkveil::winword
