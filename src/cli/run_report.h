// What the console shows of a run: the live progress line, each failure with its log line (also
// appended to the log file when there is one), and the closing summary.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/parallel_run.h"

namespace inkveil::cli {

class RunReport : public RunObserver {
  public:
    // live: draw the progress line on errors (a terminal, not quiet).
    RunReport(const std::vector<std::string>& entries, std::ostream& errors, bool live,
              std::optional<std::string> logPath);

    void EntryStarted(std::size_t index) override;
    void EntryFinished(std::size_t index, const EntryResult& result) override;

    // Takes the progress line away.
    void Finish();

    std::size_t Failures() const { return failures_; }
    std::size_t Done() const { return done_; }
    double ElapsedSeconds() const;

  private:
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
};

// "共 N 个文档：成功 S 个，失败 F 个，用时 T 秒"
std::string SummaryLine(std::size_t total, std::size_t failed, double seconds);

}  // namespace inkveil::cli
