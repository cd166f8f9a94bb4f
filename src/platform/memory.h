// How much memory the machine has, for sizing work that runs at once; large blocks laid out for
// a cheap first write; freed memory handed back by the thread that freed it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace inkveil::platform {

// The machine's physical memory in bytes; nothing when the system does not say.
std::optional<std::uint64_t> PhysicalMemoryBytes();

// Makes bytes (emptied) hold room for at least size bytes. A block of several megabytes is asked
// for in huge pages where the system gives them on request, and reaches a huge page past size, so
// that every page it is written in but the first is a whole huge one: the first write of tens of
// megabytes of fresh memory then takes a few dozen page faults instead of thousands (on a
// virtual machine about 1 ms per MB in small pages, a sixth of that in huge ones).
void ReserveLargeBuffer(std::string& bytes, std::size_t size);

// Hands the memory the calling thread has freed back to the system, through what the program set
// (its allocator's own call); nothing when it set none. A worker thread that is done with a run
// calls it, so that the pages of its heap are given back on its own processor while the others
// still work, not one after another by the process's exit.
void ReleaseFreedMemory();

// Sets what ReleaseFreedMemory calls; once, before any thread that may call it starts.
void SetFreedMemoryRelease(void (*release)());

}  // namespace inkveil::platform
