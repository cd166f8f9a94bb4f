/*
 * Holds one process-wide function pointer, null until set, which threads load and call without a
 * lock.
 */
#include <atomic>

#include "platform/memory.h"

namespace inkveil::platform {
namespace {

std::atomic<void (*)()> freedMemoryRelease{nullptr};

}  // namespace

void ReleaseFreedMemory() {
    // Loaded once, so the pointer tested is the one called.
    if (const auto release = freedMemoryRelease.load(std::memory_order_acquire)) {
        release();
    }
}

void SetFreedMemoryRelease(void (*release)()) {
    freedMemoryRelease.store(release, std::memory_order_release);
}

}  // namespace inkveil::platform
