// What the console shows of a run: the live progress line, each failure with its log line (also
// appended to the log file when there is one), and the closing summary.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "batch/parallel_run.h"

namespace inkveil::cli {

class RunReport : public RunObserver {
  public:
    // live: draw the progress line on errors (a terminal, not quiet); it is redrawn every
    // half second while a run lasts, so the time goes on even during a long document.
    RunReport(const std::vector<std::string>& entries, std::ostream& errors, bool live,
              std::optional<std::string> logPath);

    void EntryStarted(std::size_t index) override;
    void EntryFinished(std::size_t index, const EntryResult& result) override;

    // Stops the redrawing and takes the progress line away.
    void Finish();

    std::size_t Failures() const { return failures_; }
    double ElapsedSeconds() const;

  private:
    void Tick(std::stop_token stop);
    void DrawProgress(bool force);
    void ClearProgress();

    const std::vector<std::string>& entries_;
    std::ostream& errors_;
    bool live_;
    std::optional<std::string> logPath_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDrawn_{};
    std::size_t done_ = 0;
    std::size_t failures_ = 0;
    std::string current_;
    bool lineShown_ = false;
    std::mutex mutex_;
    std::condition_variable_any tick_;
    std::jthread ticker_;  // last, so that it stops before the rest goes
};

// "共 N 个文档：成功 S 个，失败 F 个，用时 T 秒"
std::string SummaryLine(std::size_t total, std::size_t failed, double seconds);

}  // namespace inkveil::cli
