// The scheduler of the command line: results in list order, and instances made where needed.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "batch/parallel_run.h"
#include "fakes/recording_word.h"

namespace inkveil::testing {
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
    Recorder recorder;
    FakeFactory factory(recorder);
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

TEST(ParallelRun, UnitsGoToTheirLanesAndALaneOfOneInstanceHasOne) {
    Recorder many;
    Recorder one;
    FakeFactory manyFactory(many);
    FakeFactory oneFactory(one);
    // Groups of the first lane, single entries of the one-instance lane in between.
    std::vector<WorkUnit> units;
    std::vector<std::size_t> lane(12);
    for (std::size_t i = 0; i < 12; i += 3) {
        units.push_back({{i, i + 1}, 0});
        units.push_back({{i + 2}, 1});
        lane[i] = lane[i + 1] = 0;
        lane[i + 2] = 1;
    }
    RecordingObserver observer;
    std::mutex mutex;
    std::map<std::size_t, std::size_t> laneOf;
    const std::size_t taken = RunUnits(
        units, 12, 4, {Lane{&manyFactory, false}, Lane{&oneFactory, true}},
        [&](const WorkUnit& unit, InstanceSource& instances) {
            instances.ForNextDocument();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            std::lock_guard lock(mutex);
            std::vector<std::optional<std::string>> failures;
            for (const std::size_t index : unit.Entries) {
                laneOf[index] = unit.Lane;
                failures.push_back("entry " + std::to_string(index));
            }
            return failures;
        },
        observer, kNoStop);
    EXPECT_EQ(taken, 12u);
    ASSERT_EQ(observer.finished.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(observer.finished[i], i);
        EXPECT_EQ(observer.failures[i], "entry " + std::to_string(i));
        EXPECT_EQ(laneOf[i], lane[i]) << i;
    }
    EXPECT_EQ(one.InstancesCreated, 1);
    EXPECT_GE(many.InstancesCreated, 1);
}

// Refuses to make the first instance, as a word processor that fails to start once.
class FirstCreateRefused : public word::ApplicationFactory {
  public:
    explicit FirstCreateRefused(Recorder& recorder) : fake_(recorder) {}
    std::unique_ptr<word::Application> Create(const std::string& progId) override {
        if (refused_++ == 0) {
            throw word::AutomationError("无法启动文字处理程序");
        }
        return fake_.Create(progId);
    }

  private:
    FakeFactory fake_;
    int refused_ = 0;
};

TEST(ParallelRun, AnInstanceThatCannotBeMadeFailsOnlyTheEntryThatAskedForIt) {
    Recorder recorder;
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
    Recorder recorder;
    FakeFactory factory(recorder);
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

// Each worker may need the engine's bound for one document; three quarters of the machine's
// memory are shared out, and one worker always runs.
TEST(ParallelRun, WorkersAreAsManyAsTheMachinesMemoryHolds) {
    constexpr std::uint64_t kGiB = 1ull << 30;
    const struct {
        unsigned Wanted;
        std::uint64_t Physical;
        unsigned Expected;
    } cases[] = {
        {15, 24 * kGiB, 15}, {64, 24 * kGiB, 18}, {64, 16 * kGiB, 12},
        {8, 4 * kGiB, 3},    {4, kGiB / 2, 1},    {1, 64 * kGiB, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkersWithinMemory(c.Wanted, kGiB, c.Physical), c.Expected)
            << c.Wanted << " workers, " << c.Physical / kGiB << " GiB";
    }
}

// Every index once, whatever the count, the threads and the least run each takes; never more
// threads than asked or than the count holds runs of the least.
TEST(ForEachIndex, CallsEachIndexOnceOnAtMostTheThreadsAsked) {
    const struct {
        std::size_t Count;
        unsigned Threads;
        std::size_t Least;
        std::size_t MostThreads;
    } cases[] = {
        {0, 8, 16, 1},    {1, 8, 16, 1},   {15, 8, 16, 1},  {32, 8, 16, 2},
        {1000, 3, 16, 3}, {1000, 8, 1, 8}, {1001, 0, 0, 1}, {7, 8, 1, 7},
    };
    for (const auto& c : cases) {
        std::vector<std::atomic<int>> calls(c.Count);
        std::mutex mutex;
        std::map<std::thread::id, int> byThread;
        ForEachIndex(c.Count, c.Threads, c.Least, [&](std::size_t i) {
            ++calls[i];
            std::lock_guard lock(mutex);
            ++byThread[std::this_thread::get_id()];
        });
        const std::string label = std::to_string(c.Count) + " indexes, " +
                                  std::to_string(c.Threads) + " threads, least " +
                                  std::to_string(c.Least);
        for (std::size_t i = 0; i < c.Count; ++i) {
            EXPECT_EQ(calls[i].load(), 1) << label << ": index " << i;
        }
        // (An ended thread's id may come again, which can only make fewer.)
        EXPECT_LE(byThread.size(), c.MostThreads) << label;
    }
}

// A call that throws does not end the process: the calls under way finish, no others start
// (on one thread: none after it), and the exception reaches the caller.
TEST(ForEachIndex, PassesTheFirstExceptionOnAndStops) {
    for (const unsigned threads : {1u, 4u}) {
        std::atomic<int> done{0};
        try {
            ForEachIndex(100000, threads, 10, [&](std::size_t i) {
                if (i == 150) {
                    throw std::runtime_error("broken at 150");
                }
                ++done;
            });
            ADD_FAILURE() << threads << " threads: nothing thrown";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "broken at 150");
        }
        if (threads == 1) {
            EXPECT_EQ(done.load(), 150);
        } else {
            // Every index before it was taken before it; the rest of its run never is.
            EXPECT_GE(done.load(), 150) << threads << " threads";
            EXPECT_LT(done.load(), 100000 - 1) << threads << " threads";
        }
    }
}

}  // namespace
}  // namespace inkveil::testing
