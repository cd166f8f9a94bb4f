// The attribute bits of file_attributes.h from a file's status and name.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

namespace inkveil::platform {

std::uint32_t AttributesFromStatus(const struct stat& info, std::string_view name);

}  // namespace inkveil::platform
