#include "app/batch_runner.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include "batch/batch_run.h"
#include "batch/instances.h"
#include "batch/parallel_run.h"
#include "batch/processing_log.h"
#include "platform/paths.h"

namespace inkveil::app {

namespace {

// A legacy .doc (an OLE compound file, whatever its name) goes through LibreOffice, whose start
// costs seconds: such documents are done in groups, one run of it each way per group.
constexpr std::size_t kMostInGroup = 24;

bool IsLegacyDocument(const std::string& path) {
    static constexpr std::string_view kCompoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return platform::FileStartsWith(path, kCompoundFile);
}

// Every other document is a unit of its own; the units keep the list's order (a group stands
// where its first document does).
std::vector<WorkUnit> MakeUnits(const std::vector<std::string>& entries, unsigned jobs) {
    std::vector<std::size_t> legacy;
    std::vector<WorkUnit> units;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (IsLegacyDocument(entries[i])) {
            legacy.push_back(i);
        } else {
            units.push_back({{i}, 0});
        }
    }
    const std::size_t group =
        std::clamp<std::size_t>((legacy.size() + jobs - 1) / std::max(jobs, 1u), 1, kMostInGroup);
    for (std::size_t first = 0; first < legacy.size(); first += group) {
        WorkUnit unit{{}, 0};
        for (std::size_t i = first; i < std::min(first + group, legacy.size()); ++i) {
            unit.Entries.push_back(legacy[i]);
        }
        units.push_back(std::move(unit));
    }
    std::sort(units.begin(), units.end(), [](const WorkUnit& a, const WorkUnit& b) {
        return a.Entries.front() < b.Entries.front();
    });
    return units;
}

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
        const UnitWork work = [&](const WorkUnit& unit, InstanceSource& instances) {
            std::vector<std::string> paths;
            for (const std::size_t index : unit.Entries) {
                paths.push_back(entries_[index]);
            }
            return ProcessEntries(paths, settings, instances);
        };
        taken = RunUnits(MakeUnits(entries_, jobs), entries_.size(), jobs, {Lane{primed.get()}},
                         work, observer, stop_);
    }
    primed.reset();
    emit Finished(static_cast<qsizetype>(taken), static_cast<qsizetype>(observer.Failed()),
                  QString());
}

}  // namespace inkveil::app
