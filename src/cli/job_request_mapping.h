// The command line's options turned into the contents the window's controls would hold.
#pragma once

#include <string>

#include "batch/batch_run.h"
#include "cli/cli_options.h"

namespace inkveil::cli {

// logPath is the log the checks see: the --log file, or the default one when none is given.
JobRequest MakeJobRequest(const CliOptions& options, const std::string& logPath);

}  // namespace inkveil::cli
