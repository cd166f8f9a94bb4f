// The processing log: one appended line for every document that failed.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace inkveil {

using Clock = std::function<std::chrono::system_clock::time_point()>;

// The log's file name when none is given, in the folder the window and the command line choose.
inline constexpr const char* kDefaultLogFileName = "Inkveil.log";

// The text with its control characters written out (a line feed as "\n", others as "\x1B",
// "\u0085", "\u2028"), so that a name cannot break or forge a line of the log.
std::string EscapeControlCharacters(const std::string& text);

// The line written for one failed document, without its line end; control characters in the
// entry and the description are written out.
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
