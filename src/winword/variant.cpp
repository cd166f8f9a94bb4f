/*
 * Owns the values that go into and come out of automation calls. The static makers set the type
 * tag together with the matching union member. The readers go through Converted, which coerces
 * into a temporary and leaves the source unchanged. Copies duplicate the contents through the
 * automation API, while moves take the raw bits and empty the source, so that a string or
 * reference has one owner.
 */
#include "winword/variant.h"

#include <string>
#include <utility>

#include "platform/win32/wide_text.h"
#include "winword/com_error.h"

namespace inkveil::winword {

namespace {

// The automation API takes its source values by non-const pointer without changing them.
VARIANT* Source(const VARIANT& value) {
    return const_cast<VARIANT*>(&value);
}

}  // namespace

Variant::Variant(const Variant& other) {
    ::VariantInit(&value_);
    ::VariantCopy(&value_, Source(other.value_));
}

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        ::VariantCopy(&value_, Source(other.value_));
    }
    return *this;
}

Variant::Variant(Variant&& other) noexcept : value_(other.value_) {
    ::VariantInit(&other.value_);
}

Variant& Variant::operator=(Variant&& other) noexcept {
    // Without this test a self-move would clear the value before taking it over.
    if (this != &other) {
        ::VariantClear(&value_);
        value_ = other.value_;
        ::VariantInit(&other.value_);
    }
    return *this;
}

Variant Variant::Bool(bool value) {
    Variant v;
    v.value_.vt = VT_BOOL;
    v.value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

Variant Variant::Int(int value) {
    Variant v;
    v.value_.vt = VT_I4;
    v.value_.lVal = value;
    return v;
}

Variant Variant::Single(float value) {
    Variant v;
    v.value_.vt = VT_R4;
    v.value_.fltVal = value;
    return v;
}

Variant Variant::Text(std::string_view utf8) {
    const std::wstring wide = platform::ToWide(utf8);
    Variant v;
    v.value_.vt = VT_BSTR;
    // The length is passed explicitly, so text with a null character inside is kept whole; ToText
    // reads the length back the same way.
    v.value_.bstrVal = ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (v.value_.bstrVal == nullptr) {
        ThrowCallFailure(E_OUTOFMEMORY, nullptr);
    }
    return v;
}

Variant Variant::Object(IDispatch* object) {
    Variant v;
    v.value_.vt = VT_DISPATCH;
    v.value_.pdispVal = object;
    if (object != nullptr) {
        object->AddRef();
    }
    return v;
}

Variant Variant::Missing() {
    Variant v;
    v.value_.vt = VT_ERROR;
    v.value_.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

Variant Variant::Converted(VARTYPE type, std::wstring_view member) const {
    Variant converted;
    // The coercion also parses text: the string "12" read by ToInt gives 12, while "abc" fails and
    // ends in the throw below.
    const HRESULT hr = ::VariantChangeType(converted.get(), Source(value_), 0, type);
    if (FAILED(hr)) {
        ThrowConversionFailure(hr, member);
    }
    return converted;
}

int Variant::ToInt(std::wstring_view member) const {
    return static_cast<int>(Converted(VT_I4, member).value_.lVal);
}

float Variant::ToSingle(std::wstring_view member) const {
    return Converted(VT_R4, member).value_.fltVal;
}

bool Variant::ToBool(std::wstring_view member) const {
    return Converted(VT_BOOL, member).value_.boolVal != VARIANT_FALSE;
}

std::string Variant::ToText(std::wstring_view member) const {
    // Kept in a named variable because bstr points into it and must stay valid until FromWide has
    // read it. A null BSTR counts as empty text.
    const Variant text = Converted(VT_BSTR, member);
    const BSTR bstr = text.value_.bstrVal;
    return bstr == nullptr ? std::string() : platform::FromWide({bstr, ::SysStringLen(bstr)});
}

}  // namespace inkveil::winword
