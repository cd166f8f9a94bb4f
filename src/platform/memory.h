// How much memory the machine has, for sizing work that runs at once.
#pragma once

#include <cstdint>
#include <optional>

namespace inkveil::platform {

// The machine's physical memory in bytes; nothing when the system does not say.
std::optional<std::uint64_t> PhysicalMemoryBytes();

}  // namespace inkveil::platform
