// The word processor behind a run: the built-in engine, or Word through automation.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "cli/cli_options.h"
#include "watermark/word.h"

namespace inkveil::cli {

struct EngineUnavailable {
    std::string Message;
};

std::variant<std::unique_ptr<word::ApplicationFactory>, EngineUnavailable> MakeEngineFactory(
    EngineChoice choice);

// Makes the run's first instance at once, so that a word processor that cannot be started is
// reported before any document is touched; that instance then serves the first worker.
std::variant<std::unique_ptr<word::ApplicationFactory>, EngineUnavailable> WithFirstInstance(
    std::unique_ptr<word::ApplicationFactory> factory);

// Whether the engine lets several instances work at once, one per thread.
bool AllowsParallelInstances(EngineChoice choice);

}  // namespace inkveil::cli
