// The built-in .docx engine: "Word.Application" implemented over the document package itself.
#pragma once

#include <cstdint>
#include <memory>

#include "watermark/word.h"

namespace inkveil::engine {

// Create("Word.Application") gives a new, independent engine application; other
// identifiers throw word::AutomationError. Separate applications may be used from separate
// threads at once. What the engine's own layers refuse reaches the callers as
// word::AutomationError with the same description (see engine/port/port_edge.h).
std::unique_ptr<word::ApplicationFactory> MakeBuiltinEngineFactory();

// The most memory one document open in the engine takes, whatever the file holds.
std::uint64_t MaxMemoryPerDocument();

}  // namespace inkveil::engine
