/*
 * Keeps one redrawn status line on the error stream while workers report entries, and prints
 * failures above it. The counters, the current name and the drawing share one mutex; DrawProgress
 * and ClearProgress expect the caller to hold it. A ticker thread redraws between events when
 * live. Finish ends that thread and erases the line, so it comes before other output to the
 * stream.
 */
#include "cli/run_report.h"

#include <cstdio>
#include <filesystem>

#include "batch/processing_log.h"
#include "cli/utf8_path.h"
#include "platform/utf8.h"

namespace inkveil::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr auto kTickInterval = std::chrono::milliseconds(500);
constexpr std::size_t kShownNameLength = 40;  // characters, so the line fits on one row

// The end of the name when it is long, cut at a character boundary.
std::string ShortName(const std::string& name) {
    // Counts character starts from the end: 41 ASCII characters become "…" and the last 40, while
    // a name of exactly 40 is returned whole.
    std::size_t characters = 0;
    for (std::size_t at = name.size(); at > 0; --at) {
        if (!platform::IsUtf8Continuation(name[at - 1]) && ++characters == kShownNameLength) {
            return at > 1 ? "…" + name.substr(at - 1) : name;
        }
    }
    return name;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

}  // namespace

RunReport::RunReport(const std::vector<std::string>& entries, std::ostream& errors, bool live,
                     std::optional<std::string> logPath)
    : entries_(entries), errors_(errors), live_(live), logPath_(std::move(logPath)) {
    if (live_) {
        // Started in the body, when every member the thread uses has been constructed.
        ticker_ = std::jthread([this](std::stop_token stop) { Tick(stop); });
    }
}

void RunReport::Tick(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // The predicate is always false, so the wait ends by timeout or by a stop request, which wakes
    // it at once. Workers can take the mutex while it waits.
    while (!tick_.wait_for(lock, stop, kTickInterval, [] { return false; }) &&
           !stop.stop_requested()) {
        DrawProgress(true);
    }
}

double RunReport::ElapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void RunReport::EntryStarted(std::size_t index) {
    if (!live_) {
        return;  // no progress line: nothing to note, and every worker passes here
    }
    std::lock_guard lock(mutex_);
    current_ = ShortName(Utf8FromPath(PathFromUtf8(entries_[index]).filename()));
    DrawProgress(false);
}

void RunReport::EntryFinished(std::size_t index, const EntryResult& result) {
    std::lock_guard lock(mutex_);
    ++done_;
    if (result.Failure) {
        ++failures_;
        const std::string& entry = entries_[index];
        // Erased first, so that the failure starts on a clean row and stays there when progress is
        // drawn again below it.
        ClearProgress();
        errors_ << FormatLogLine(result.When, entry, *result.Failure) << '\n';
        if (logPath_) {
            // The log's clock returns the result's own time rather than the time of writing.
            const auto when = result.When;
            ProcessingLog([when] { return when; }).WriteLog(*logPath_, entry, *result.Failure);
        }
    }
    // Forced for the last entry, or the redraw interval could swallow the final count.
    DrawProgress(result.Failure.has_value() || done_ == entries_.size());
}

void RunReport::Finish() {
    // Joined before the mutex is taken: the ticker needs it to leave its wait, so joining under
    // the lock would deadlock.
    if (ticker_.joinable()) {
        ticker_.request_stop();
        ticker_.join();
    }
    std::lock_guard lock(mutex_);
    ClearProgress();
    errors_.flush();
}

void RunReport::DrawProgress(bool force) {
    if (!live_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!force && lineShown_ && now - lastDrawn_ < kRedrawInterval) {
        return;
    }
    lastDrawn_ = now;
    // Returns to the first column and erases the row, so a shorter text leaves no remains of a
    // longer one.
    errors_ << "\r\x1b[K已完成 " << done_ << '/' << entries_.size() << "，失败 " << failures_
            << "，用时 " << Seconds(ElapsedSeconds()) << " 秒，当前：" << current_ << std::flush;
    lineShown_ = true;
}

void RunReport::ClearProgress() {
    if (lineShown_) {
        errors_ << "\r\x1b[K" << std::flush;
        lineShown_ = false;
    }
}

std::string SummaryLine(std::size_t total, std::size_t failed, double seconds) {
    // failed must not exceed total, since the subtraction is unsigned.
    return "共 " + std::to_string(total) + " 个文档：成功 " + std::to_string(total - failed) +
           " 个，失败 " + std::to_string(failed) + " 个，用时 " + Seconds(seconds) + " 秒";
}

}  // namespace inkveil::cli
