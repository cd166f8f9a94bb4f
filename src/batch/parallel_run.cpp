#include "batch/parallel_run.h"

#include "batch/instances.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace inkveil {
namespace {

// One thread's instance, made on first use.
class ThreadInstance : public InstanceSource {
  public:
    ThreadInstance(word::ApplicationFactory& factory, std::mutex& factoryMutex)
        : factory_(factory), factoryMutex_(factoryMutex) {}

    word::Application& ForNextDocument() override {
        if (!application_) {
            std::lock_guard lock(factoryMutex_);
            application_ = ConfigureInstance(factory_);
        }
        return *application_;
    }

    void Quit() { QuitQuietly(application_); }

  private:
    word::ApplicationFactory& factory_;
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
        while (next_ < results_.size() && results_[next_]) {
            observer_.EntryFinished(next_, *results_[next_]);
            results_[next_].reset();
            ++next_;
        }
    }

  private:
    std::mutex mutex_;
    std::vector<std::optional<EntryResult>> results_;
    std::size_t next_ = 0;
    RunObserver& observer_;
};

}  // namespace

std::size_t RunEntries(std::size_t count, unsigned jobs, word::ApplicationFactory& factory,
                       const EntryWork& work, RunObserver& observer,
                       const std::atomic<bool>& stop) {
    InOrderReporter reporter(count, observer);
    std::mutex takeMutex;
    std::size_t taken = 0;
    // The next entry, or count when there is none or the run is to stop.
    const auto take = [&] {
        std::lock_guard lock(takeMutex);
        if (taken < count && !stop.load()) {
            return taken++;
        }
        return count;
    };
    std::mutex factoryMutex;
    const auto worker = [&] {
        ThreadInstance instance(factory, factoryMutex);
        for (std::size_t index = take(); index < count; index = take()) {
            reporter.Started(index);
            EntryResult result;
            try {
                result.Failure = work(index, instance);
            } catch (const std::exception& e) {
                result.Failure = e.what();
            } catch (...) {
                result.Failure = "未知错误";
            }
            result.When = std::chrono::system_clock::now();
            reporter.Finished(index, std::move(result));
        }
        instance.Quit();
    };
    const std::size_t threads = std::clamp<std::size_t>(count, 1, std::max(jobs, 1u));
    if (threads == 1) {
        worker();
        return taken;
    }
    {
        std::vector<std::jthread> pool;
        pool.reserve(threads);
        for (std::size_t t = 0; t < threads; ++t) {
            pool.emplace_back(worker);
        }
    }
    return taken;
}

}  // namespace inkveil
