// Failed COM calls as the port's word::AutomationError, whose text the processing log records.
#pragma once

#include <string>
#include <string_view>

#include "winword/com_api.h"

namespace inkveil::winword {

// The system's text for an HRESULT, on one line; "错误 0x…" when the system has none.
std::string SystemErrorText(HRESULT hr);

// Throws with the description the component gave in info (after letting it fill in a deferred
// one), or else with the system's text for the component's status code or for hr. Frees the
// strings of info.
[[noreturn]] void ThrowCallFailure(HRESULT hr, EXCEPINFO* info);

// A value the component returned that cannot be used as the member's type.
[[noreturn]] void ThrowConversionFailure(HRESULT hr, std::wstring_view member);

}  // namespace inkveil::winword
