#include "platform/memory.h"

#ifdef __linux__
#include <sys/mman.h>
#endif
#include <unistd.h>

namespace inkveil::platform {

std::optional<std::uint64_t> PhysicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

void ReserveLargeBuffer(std::string& bytes, std::size_t size) {
    bytes = std::string();
#ifdef __linux__
    constexpr std::uintptr_t kHuge = 2 << 20;
    if (size >= 2 * kHuge) {
        bytes.reserve(size + kHuge);
        const auto data = reinterpret_cast<std::uintptr_t>(bytes.data());
        // The huge pages wholly inside the block: the one its start shares with memory before
        // it is left as it is.
        const auto begin = (data + kHuge - 1) & ~(kHuge - 1);
        const auto end = (data + bytes.capacity()) & ~(kHuge - 1);
        if (end > begin)
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
        return;
    }
#endif
    bytes.reserve(size);
}

}  // namespace inkveil::platform
