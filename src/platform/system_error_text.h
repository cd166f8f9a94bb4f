// What a failed system call means, in words for the user: the C library's own texts are English.
#pragma once

#include <string>
#include <system_error>

namespace inkveil::platform {

std::string DescribeSystemError(const std::error_code& error);

// The same for the error of the last failed call (errno, or GetLastError on Windows).
std::string DescribeLastSystemError();

}  // namespace inkveil::platform
