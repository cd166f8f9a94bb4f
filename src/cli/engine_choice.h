// The word processor behind a run: the built-in engine, or Word through automation.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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

// The most memory one document takes in the engine; nothing when the engine does not say
// (a word processor works in its own process).
std::optional<std::uint64_t> MemoryPerDocument(EngineChoice choice);

}  // namespace inkveil::cli
