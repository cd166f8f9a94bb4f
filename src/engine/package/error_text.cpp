/*
 * Hands error codes on to the platform layer for their wording.
 */
#include "engine/package/error_text.h"

#include <cerrno>

#include "platform/system_error_text.h"

namespace inkveil::engine {

std::string DescribeSystemError(const std::error_code& error) {
    // Without the qualifier this would call itself.
    return platform::DescribeSystemError(error);
}

}  // namespace inkveil::engine
