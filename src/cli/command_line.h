// The whole command: arguments in, exit status out.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace inkveil::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as shells report it

// args are the arguments after the program name; errorsOnTerminal says whether errors is a
// terminal, which the live progress line needs.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& errors,
                   bool errorsOnTerminal);

}  // namespace inkveil::cli
