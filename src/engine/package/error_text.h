// What a failed file call means, in words for the user: the libraries' own
// texts are English.
#pragma once

#include <string>
#include <system_error>

namespace inkveil::engine {

std::string DescribeSystemError(const std::error_code& error);

}  // namespace inkveil::engine
