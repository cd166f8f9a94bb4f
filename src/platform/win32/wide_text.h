// UTF-8 inside, UTF-16 at the Windows API.
#pragma once

#include <string>
#include <string_view>

namespace inkveil::platform {

std::wstring ToWide(std::string_view utf8);
std::string FromWide(std::wstring_view utf16);

}  // namespace inkveil::platform
