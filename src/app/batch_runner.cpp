#include "app/batch_runner.h"

#include <exception>
#include <memory>
#include <optional>

#include "batch/batch_run.h"
#include "batch/instances.h"
#include "batch/parallel_run.h"
#include "batch/processing_log.h"

namespace inkveil::app {

namespace {

// Passes the entries on to the window and writes the failures to the log, in list order.
class RunnerObserver : public RunObserver {
  public:
    RunnerObserver(BatchRunner& runner, const std::vector<std::string>& entries,
                   std::string logPath)
        : runner_(runner), entries_(entries), logPath_(std::move(logPath)) {}

    void EntryStarted(std::size_t index) override {
        emit runner_.EntryStarted(static_cast<qsizetype>(index),
                                  QString::fromStdString(entries_[index]));
    }

    void EntryFinished(std::size_t index, const EntryResult& result) override {
        if (result.Failure) {
            ++failed_;
            const auto when = result.When;
            ProcessingLog([when] {
                return when;
            }).WriteLog(logPath_, entries_[index], *result.Failure);
        }
        emit runner_.EntryFinished(static_cast<qsizetype>(index), result.Failure.has_value());
    }

    std::size_t Failed() const { return failed_; }

  private:
    BatchRunner& runner_;
    const std::vector<std::string>& entries_;
    std::string logPath_;
    std::size_t failed_ = 0;
};

}  // namespace

BatchRunner::BatchRunner(QObject* parent) : QObject(parent) {
    // The worker's signals reach the window through its event loop; once the run has ended
    // the thread is joined there.
    connect(this, &BatchRunner::Finished, this, [this] {
        Join();
        running_ = false;
    });
}

BatchRunner::~BatchRunner() {
    RequestStop();
    Join();
}

void BatchRunner::Start(const JobSettings& settings, std::vector<std::string> entries,
                        word::ApplicationFactory& factory, unsigned jobs,
                        bool instancePerDocument) {
    Join();
    entries_ = std::move(entries);
    stop_ = false;
    running_ = true;
    worker_ = std::thread([this, settings, &factory, jobs, instancePerDocument] {
        Work(settings, factory, jobs, instancePerDocument);
    });
}

void BatchRunner::RequestStop() {
    stop_ = true;
}

void BatchRunner::Join() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

// Runs on the worker thread; every instance is made, used and quit there.
void BatchRunner::Work(JobSettings settings, word::ApplicationFactory& factory, unsigned jobs,
                       bool instancePerDocument) {
    std::unique_ptr<PrimedFactory> primed;
    if (!instancePerDocument) {
        try {
            primed = std::make_unique<PrimedFactory>(factory);
        } catch (const std::exception& failure) {
            emit Finished(0, 0, QString::fromStdString(failure.what()));
            return;
        }
    }
    RunnerObserver observer(*this, entries_, settings.LogPath);
    std::size_t taken = 0;
    if (instancePerDocument) {
        InstancePerDocument instances(factory);
        const EntryWork work = [&](std::size_t index, InstanceSource&) {
            return ProcessEntry(entries_[index], settings, instances);
        };
        taken = RunEntries(entries_.size(), 1, factory, work, observer, stop_);
    } else {
        const EntryWork work = [&](std::size_t index, InstanceSource& instances) {
            return ProcessEntry(entries_[index], settings, instances);
        };
        taken = RunEntries(entries_.size(), jobs, *primed, work, observer, stop_);
    }
    primed.reset();
    emit Finished(static_cast<qsizetype>(taken), static_cast<qsizetype>(observer.Failed()),
                  QString());
}

}  // namespace inkveil::app
