// An owned automation VARIANT, and the value conversions of the adapter.
#pragma once

#include <string>
#include <string_view>

#include "winword/com_api.h"

namespace inkveil::winword {

class Variant {
  public:
    Variant() { ::VariantInit(&value_); }
    ~Variant() { ::VariantClear(&value_); }
    Variant(const Variant& other);
    Variant& operator=(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(Variant&& other) noexcept;

    // The component's tri-state booleans: True is -1, False 0.
    static Variant Bool(bool value);
    static Variant Int(int value);
    static Variant Single(float value);
    static Variant Text(std::string_view utf8);
    // An optional argument that is left out.
    static Variant Missing();
    // An object argument; the variant holds a reference of its own.
    static Variant Object(IDispatch* object);

    VARIANT* get() { return &value_; }
    const VARIANT& raw() const { return value_; }

    // The value converted as the component's own coercion does it; a value that does not convert
    // throws word::AutomationError naming the member that returned it.
    int ToInt(std::wstring_view member) const;
    float ToSingle(std::wstring_view member) const;
    bool ToBool(std::wstring_view member) const;
    std::string ToText(std::wstring_view member) const;

  private:
    Variant Converted(VARTYPE type, std::wstring_view member) const;
    VARIANT value_;
};

}  // namespace inkveil::winword
