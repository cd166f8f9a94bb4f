// Runs the entries of a batch on several threads, each thread with its own word-processor
// instance, and reports the results in list order.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
// How many of the wanted workers fit the machine's memory when each may take perWorker bytes:
// three quarters of physical memory are shared out (the rest is the system's and the other
// programs'), at least one worker always runs.
unsigned WorkersWithinMemory(unsigned wanted, std::uint64_t perWorker, std::uint64_t physical);

std::size_t RunEntries(std::size_t count, unsigned jobs, word::ApplicationFactory& factory,
                       const EntryWork& work, RunObserver& observer, const std::atomic<bool>& stop);

// A piece of work taken by one thread at a time: entries that are done together, by the
// instances of one lane.
struct WorkUnit {
    std::vector<std::size_t> Entries;  // 0-based, in list order
    std::size_t Lane = 0;
};

// Where a lane's instances come from; a lane of one instance is worked by the first thread
// alone. A lane without a factory has no instance: its work may not ask for one.
struct Lane {
    word::ApplicationFactory* Factory = nullptr;
    bool OneInstance = false;
};

// The failure (or nothing) of each entry of the unit, in the unit's order.
using UnitWork =
    std::function<std::vector<std::optional<std::string>>(const WorkUnit&, InstanceSource&)>;

// The units are taken in their order by the threads, each thread with one instance per lane,
// made when it first needs it and quit at the end. Results are reported in list order; once stop
// is set no further unit is taken, and the results of entries after one never taken are
// reported at the end. Gives the number of entries taken.
std::size_t RunUnits(const std::vector<WorkUnit>& units, std::size_t entryCount, unsigned jobs,
                     const std::vector<Lane>& lanes, const UnitWork& work, RunObserver& observer,
                     const std::atomic<bool>& stop);

// Calls work(i) for every i below count, on up to threads threads (this one among them), no
// more of them than count holds runs of leastPerThread indexes; returns when every call is
// done. For the quick look at each entry before a run (a stat, a file's first bytes), which in
// a long list costs more than the start of the threads. Once a call throws, no further calls
// are made, and the first exception is passed on after the other threads have ended.
void ForEachIndex(std::size_t count, unsigned threads, std::size_t leastPerThread,
                  const std::function<void(std::size_t)>& work);

}  // namespace inkveil
