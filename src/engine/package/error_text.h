// What a failed file or zip library call means, in words for the user: the libraries' own
// texts are English.
#pragma once

#include <string>
#include <system_error>

struct zip_error;

namespace inkveil::engine {

std::string DescribeSystemError(const std::error_code& error);
std::string DescribeZipError(const zip_error* error);

}  // namespace inkveil::engine
