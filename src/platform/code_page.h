// Conversion of UTF-8 text to the system's code page (UTF-8 on POSIX systems).
#pragma once

#include <string>

namespace inkveil::platform {

// A character the code page lacks becomes "?".
std::string ToSystemCodePage(const std::string& utf8);

}  // namespace inkveil::platform
