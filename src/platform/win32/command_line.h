// Building a Windows command line that the receiving program splits back into the same
// arguments (the rules of CommandLineToArgvW and of the C runtime).
#pragma once

#include <string>

namespace inkveil::platform {

// The argument in double quotes, with backslashes doubled where they precede a quote and every
// quote of its own escaped.
std::wstring QuoteCommandLineArgument(const std::wstring& argument);

}  // namespace inkveil::platform
