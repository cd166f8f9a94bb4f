// The processing log: one appended line for every document that failed.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace inkveil {

using Clock = std::function<std::chrono::system_clock::time_point()>;

// The line written for one failed document, without its line end.
std::string FormatLogLine(std::chrono::system_clock::time_point when, const std::string& entry,
                          const std::string& description);

// Why no line could be appended to the file at logPath, or nothing when one can. A missing file
// is created and removed again to find out, so that a run without failures still leaves none.
std::optional<std::string> LogPathProblem(const std::string& logPath);

class ProcessingLog {
  public:
    explicit ProcessingLog(Clock clock = std::chrono::system_clock::now);
    // Appends one line to the file at logPath, creating it when missing. Never fails: a line
    // that cannot be written is lost.
    void WriteLog(const std::string& logPath, const std::string& entry,
                  const std::string& description) const;

  private:
    Clock clock_;
};

}  // namespace inkveil
