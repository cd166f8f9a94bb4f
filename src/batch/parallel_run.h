// Runs the entries of a batch on several threads, each thread with its own word-processor
// instance, and reports the results in list order.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "batch/batch_run.h"
#include "watermark/word.h"

namespace inkveil {

struct EntryResult {
    std::optional<std::string> Failure;  // the failure's description
    std::chrono::system_clock::time_point When;
};

// Calls come one at a time, never at once.
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    virtual void EntryStarted(std::size_t index) = 0;
    // In list order: entry i is reported only after every entry before it.
    virtual void EntryFinished(std::size_t index, const EntryResult& result) = 0;
};

// The work on entry index (0-based), with the instance source of the thread that runs it.
using EntryWork = std::function<std::optional<std::string>(std::size_t, InstanceSource&)>;

// Each thread makes its instance (ConfigureInstance) when it takes its first entry, and quits it
// at the end. An instance that cannot be made fails the entry that asked for it. Once stop is
// set, no further entry is taken; those under way finish. Gives the number of entries taken,
// which are always the first ones of the list.
std::size_t RunEntries(std::size_t count, unsigned jobs, word::ApplicationFactory& factory,
                       const EntryWork& work, RunObserver& observer, const std::atomic<bool>& stop);

}  // namespace inkveil
