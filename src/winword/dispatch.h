// One automation object of the word processor, called by member name (late binding).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "winword/com_api.h"
#include "winword/variant.h"

namespace inkveil::winword {

class Dispatch {
  public:
    // Takes over one reference to object, which must not be null.
    explicit Dispatch(IDispatch* object) : object_(object) {}
    ~Dispatch();
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;
    Dispatch(Dispatch&& other) noexcept;
    Dispatch& operator=(Dispatch&& other) = delete;

    // Arguments in the member's order; trailing optional ones are simply not given, inner ones
    // as Variant::Missing(). Every failure throws word::AutomationError.
    Variant Get(std::wstring_view member, std::vector<Variant> arguments = {});
    void Put(std::wstring_view member, Variant value);
    Variant Call(std::wstring_view member, std::vector<Variant> arguments = {});

    // A member whose value is an object.
    Dispatch GetObjectOf(std::wstring_view member, std::vector<Variant> arguments = {});
    Dispatch CallForObject(std::wstring_view member, std::vector<Variant> arguments = {});

    int GetInt(std::wstring_view member) { return Get(member).ToInt(member); }
    float GetSingle(std::wstring_view member) { return Get(member).ToSingle(member); }
    bool GetBool(std::wstring_view member) { return Get(member).ToBool(member); }
    // The object itself, to pass it as an argument; the reference stays with this object.
    IDispatch* Raw() const { return object_; }
    std::string GetText(std::wstring_view member) { return Get(member).ToText(member); }

  private:
    Variant Invoke(std::wstring_view member, WORD flags, std::vector<Variant>& arguments);
    DISPID IdOf(std::wstring_view member);

    IDispatch* object_;
    // The members already looked up on this object: each lookup is a call into the server.
    std::vector<std::pair<std::wstring, DISPID>> ids_;
};

// The object a member returned; throws word::AutomationError when it returned none.
Dispatch ObjectFrom(Variant value, std::wstring_view member);

}  // namespace inkveil::winword
