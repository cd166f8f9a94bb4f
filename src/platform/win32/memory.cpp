/*
 * Reports the machine's physical memory and prepares large string buffers.
 */
#include "platform/memory.h"

#include "platform/win32/windows_api.h"

namespace inkveil::platform {

std::optional<std::uint64_t> PhysicalMemoryBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(status.ullTotalPhys);
}

void ReserveLargeBuffer(std::string& bytes, std::size_t size) {
    // The old buffer is freed first, so it and the new one never coexist.
    bytes = std::string();
    bytes.reserve(size);
}

}  // namespace inkveil::platform
