/*
 * Spreads units of work over threads and hands their results back in list order. RunEntries wraps
 * each entry in a unit of its own and passes them to RunUnits, whose workers repeat one cycle:
 * take a unit, run it with the thread's instance for that lane, report its entries. Separate
 * mutexes guard the taking, the making of instances and the reporting, so the work itself runs
 * unlocked. The stop flag is looked at only when a unit is taken. ForEachIndex stands apart and
 * shares out plain indexes through an atomic counter.
 */
#include "batch/parallel_run.h"

#include "batch/instances.h"
#include "platform/document_file.h"
#include "platform/memory.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace inkveil {
namespace {

// One thread's instance, made on first use.
class ThreadInstance : public InstanceSource {
  public:
    ThreadInstance(word::ApplicationFactory* factory, std::mutex& factoryMutex)
        : factory_(factory), factoryMutex_(factoryMutex) {}

    word::Application& ForNextDocument() override {
        if (!application_) {
            if (factory_ == nullptr) {
                throw word::AutomationError("没有可用的文字处理程序。");
            }
            // The mutex is shared by all workers of the run, so instances are made one at a time.
            // When ConfigureInstance throws, application_ stays empty and the thread's next unit
            // tries again.
            std::lock_guard lock(factoryMutex_);
            application_ = ConfigureInstance(*factory_);
        }
        return *application_;
    }

    void Quit() { QuitQuietly(application_); }

  private:
    word::ApplicationFactory* factory_;
    std::mutex& factoryMutex_;
    std::unique_ptr<word::Application> application_;
};

// Holds finished results until every entry before them has been reported.
class InOrderReporter {
  public:
    InOrderReporter(std::size_t count, RunObserver& observer)
        : results_(count), observer_(observer) {}

    void Started(std::size_t index) {
        std::lock_guard lock(mutex_);
        observer_.EntryStarted(index);
    }

    void Finished(std::size_t index, EntryResult result) {
        std::lock_guard lock(mutex_);
        results_[index] = std::move(result);
        // Results for entries 1 and 2 that arrive before entry 0 are only stored; when 0 arrives,
        // the loop reports 0, 1 and 2 and leaves next_ at 3.
        while (next_ < results_.size() && results_[next_]) {
            observer_.EntryFinished(next_, *results_[next_]);
            results_[next_].reset();
            ++next_;
        }
    }

    // Reports what is still held behind an entry that was never taken.
    void Flush() {
        std::lock_guard lock(mutex_);
        // With entry 1 never taken and entry 2 finished, next_ stopped at 1; this loop passes over
        // the gap and still reports 2.
        for (; next_ < results_.size(); ++next_) {
            if (results_[next_]) {
                observer_.EntryFinished(next_, *results_[next_]);
                results_[next_].reset();
            }
        }
    }

  private:
    std::mutex mutex_;
    std::vector<std::optional<EntryResult>> results_;
    std::size_t next_ = 0;
    RunObserver& observer_;
};

}  // namespace

unsigned WorkersWithinMemory(unsigned wanted, std::uint64_t perWorker, std::uint64_t physical) {
    if (perWorker == 0)
        return wanted;
    // Dividing first keeps the product from overflowing. With 16 GiB of memory and 2 GiB per
    // worker, 12 GiB are shared out and 6 workers fit.
    const std::uint64_t fitting = physical / 4 * 3 / perWorker;
    // The inner max keeps the upper bound from falling below the lower one when wanted is 0.
    return static_cast<unsigned>(std::clamp<std::uint64_t>(fitting, 1, std::max(wanted, 1u)));
}

std::size_t RunEntries(std::size_t count, unsigned jobs, word::ApplicationFactory& factory,
                       const EntryWork& work, RunObserver& observer,
                       const std::atomic<bool>& stop) {
    std::vector<WorkUnit> units(count);
    for (std::size_t i = 0; i < count; ++i) {
        units[i].Entries = {i};
    }
    return RunUnits(
        units, count, jobs, {Lane{&factory, false}},
        [&work](const WorkUnit& unit, InstanceSource& instances) {
            return std::vector<std::optional<std::string>>{work(unit.Entries.front(), instances)};
        },
        observer, stop);
}

std::size_t RunUnits(const std::vector<WorkUnit>& units, std::size_t entryCount, unsigned jobs,
                     const std::vector<Lane>& lanes, const UnitWork& work, RunObserver& observer,
                     const std::atomic<bool>& stop) {
    platform::ForgetCleanedFolders();  // every run looks anew for temporary files left behind
    InOrderReporter reporter(entryCount, observer);
    std::mutex takeMutex;
    std::vector<bool> unitTaken(units.size(), false);
    std::size_t firstFree = 0;
    std::size_t entriesTaken = 0;
    // The next unit this thread may take, or none when there is none or the run is to stop.
    const auto take = [&](std::size_t thread) -> std::optional<std::size_t> {
        std::lock_guard lock(takeMutex);
        if (stop.load()) {
            return std::nullopt;
        }
        // Only the unbroken stretch of taken units at the front is skipped for good; a unit left
        // for thread 0 holds firstFree back, and later units are found by the scan below.
        while (firstFree < units.size() && unitTaken[firstFree]) {
            ++firstFree;
        }
        for (std::size_t u = firstFree; u < units.size(); ++u) {
            // Threads other than 0 pass over units of a one-instance lane, so that lane never gets
            // a second instance.
            if (!unitTaken[u] && (thread == 0 || !lanes[units[u].Lane].OneInstance)) {
                unitTaken[u] = true;
                entriesTaken += units[u].Entries.size();
                return u;
            }
        }
        return std::nullopt;
    };
    std::mutex factoryMutex;
    // Never more threads than units: 3 units with 8 jobs give 3 threads. No units still give one,
    // which finds nothing to take.
    const std::size_t threads = std::clamp<std::size_t>(units.size(), 1, std::max(jobs, 1u));
    const auto worker = [&](std::size_t thread) {
        std::vector<std::unique_ptr<ThreadInstance>> instances;
        for (const Lane& lane : lanes) {
            // Indexed by lane. These are only holders; a lane this thread never works costs no
            // word processor.
            instances.push_back(std::make_unique<ThreadInstance>(lane.Factory, factoryMutex));
        }
        for (auto next = take(thread); next; next = take(thread)) {
            const WorkUnit& unit = units[*next];
            for (const std::size_t index : unit.Entries) {
                reporter.Started(index);
            }
            std::vector<std::optional<std::string>> failures;
            try {
                failures = work(unit, *instances[unit.Lane]);
            } catch (...) {
                // Nothing leaves a worker thread: whatever the unit threw fails its documents.
                failures.assign(unit.Entries.size(), FailureDescription(std::current_exception()));
            }
            // Makes the list match the unit, so that failures[k] below is in range even when the
            // work gave too few results; the missing ones count as failed.
            failures.resize(unit.Entries.size(), std::string("未知错误"));
            const auto when = std::chrono::system_clock::now();
            for (std::size_t k = 0; k < unit.Entries.size(); ++k) {
                reporter.Finished(unit.Entries[k], EntryResult{std::move(failures[k]), when});
            }
        }
        // ThreadInstance does not quit in its destructor, so this has to come before clear().
        for (auto& instance : instances) {
            instance->Quit();
        }
        instances.clear();
        if (threads > 1) {
            // Given back now, beside the workers still busy, instead of by the exit after all.
            platform::ReleaseFreedMemory();
        }
    };
    if (threads == 1) {
        worker(0);
    } else {
        // Leaving this block joins every worker, so the flush and the unlocked read of
        // entriesTaken below see the final state.
        std::vector<std::jthread> pool;
        pool.reserve(threads);
        for (std::size_t t = 0; t < threads; ++t) {
            pool.emplace_back(worker, t);
        }
    }
    reporter.Flush();
    return entriesTaken;
}

void ForEachIndex(std::size_t count, unsigned threads, std::size_t leastPerThread,
                  const std::function<void(std::size_t)>& work) {
    // The indexes are handed out in small runs, so that a thread that starts late (each is
    // started after the one before it) takes fewer and none waits on another's share.
    constexpr std::size_t kRun = 16;
    const std::size_t least = std::max<std::size_t>(leastPerThread, 1);
    // The calling thread is the one subtracted. 1000 indexes at 100 or more per thread with 4
    // threads give 3 helpers; 50 indexes give none.
    const std::size_t helpers =
        std::clamp<std::size_t>(count / least, 1, std::max<std::size_t>(threads, 1)) - 1;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto take = [&] {
        try {
            while (!failed.load(std::memory_order_relaxed)) {
                // Each call claims a run no other thread gets. For a count of 40 the runs start at
                // 0, 16 and 32, the last cut to 8 indexes, and a claim at 48 ends the thread.
                const std::size_t first = next.fetch_add(kRun, std::memory_order_relaxed);
                if (first >= count) {
                    return;
                }
                for (std::size_t i = first; i < std::min(first + kRun, count); ++i) {
                    work(i);
                }
            }
        } catch (...) {
            std::lock_guard lock(failureMutex);
            // Later exceptions from other threads are dropped.
            if (!failure) {
                failure = std::current_exception();
            }
            failed = true;
        }
    };
    {
        std::vector<std::jthread> others;
        others.reserve(helpers);
        for (std::size_t h = 0; h < helpers; ++h) {
            try {
                others.emplace_back(take);
            } catch (const std::system_error&) {
                break;  // no more threads to be had: those there are do the rest
            }
        }
        // The caller works too, so every index is served even when no helper could be started. The
        // helpers are joined at the end of this block, before failure is read without the lock.
        take();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace inkveil
