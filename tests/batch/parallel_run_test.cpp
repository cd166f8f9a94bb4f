// The scheduler of the command line: results in list order, and instances made where needed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "batch/parallel_run.h"
#include "fakes/recording_word.h"

namespace inkveil {
namespace {

const std::atomic<bool> kNoStop{false};

class RecordingObserver : public RunObserver {
  public:
    void EntryStarted(std::size_t index) override { started.push_back(index); }
    void EntryFinished(std::size_t index, const EntryResult& result) override {
        finished.push_back(index);
        failures.push_back(result.Failure.value_or(""));
    }
    std::vector<std::size_t> started;
    std::vector<std::size_t> finished;
    std::vector<std::string> failures;
};

TEST(ParallelRun, ResultsComeInListOrderWhateverFinishesFirst) {
    fake::Recorder recorder;
    fake::FakeFactory factory(recorder);
    RecordingObserver observer;
    constexpr std::size_t kCount = 16;
    // Early entries take longest, so later ones finish first.
    RunEntries(
        kCount, 4, factory,
        [](std::size_t index, InstanceSource&) -> std::optional<std::string> {
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (kCount - index)));
            if (index % 5 == 0) {
                return "failed " + std::to_string(index);
            }
            return std::nullopt;
        },
        observer, kNoStop);
    std::vector<std::size_t> inOrder(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        inOrder[i] = i;
    }
    EXPECT_EQ(observer.finished, inOrder);
    EXPECT_EQ(observer.started.size(), kCount);
    EXPECT_EQ(observer.failures[5], "failed 5");
    EXPECT_EQ(observer.failures[6], "");
    EXPECT_EQ(recorder.InstancesCreated, 0) << "no instance is made that no entry asks for";
}

// Refuses to make the first instance, as a word processor that fails to start once.
class FirstCreateRefused : public word::ApplicationFactory {
  public:
    explicit FirstCreateRefused(fake::Recorder& recorder) : fake_(recorder) {}
    std::unique_ptr<word::Application> Create(const std::string& progId) override {
        if (refused_++ == 0) {
            throw word::AutomationError("无法启动文字处理程序");
        }
        return fake_.Create(progId);
    }

  private:
    fake::FakeFactory fake_;
    int refused_ = 0;
};

TEST(ParallelRun, AnInstanceThatCannotBeMadeFailsOnlyTheEntryThatAskedForIt) {
    fake::Recorder recorder;
    FirstCreateRefused factory(recorder);
    RecordingObserver observer;
    RunEntries(
        3, 1, factory,
        [](std::size_t, InstanceSource& instances) -> std::optional<std::string> {
            instances.ForNextDocument();
            return std::nullopt;
        },
        observer, kNoStop);
    EXPECT_EQ(observer.failures, (std::vector<std::string>{"无法启动文字处理程序", "", ""}));
    EXPECT_EQ(recorder.InstancesCreated, 1) << "one instance serves the thread's entries";
    EXPECT_EQ(recorder.CountOf("Application.Quit"), 1);
    EXPECT_EQ(recorder.CountOf("Application.DisplayAlerts = 0"), 1) << "configured as a run's";
}

TEST(ParallelRun, AStopLeavesTheEntriesNotYetTakenAndFinishesThoseUnderWay) {
    fake::Recorder recorder;
    fake::FakeFactory factory(recorder);
    RecordingObserver observer;
    std::atomic<bool> stop{false};
    const std::size_t taken = RunEntries(
        40, 4, factory,
        [&](std::size_t index, InstanceSource&) -> std::optional<std::string> {
            if (index == 5) {
                stop = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return std::nullopt;
        },
        observer, stop);
    EXPECT_GE(taken, 6u);
    EXPECT_LE(taken, 9u) << "at most the entries already under way on the other threads";
    std::vector<std::size_t> firstOnes(taken);
    for (std::size_t i = 0; i < taken; ++i) {
        firstOnes[i] = i;
    }
    EXPECT_EQ(observer.finished, firstOnes);
}

}  // namespace
}  // namespace inkveil
