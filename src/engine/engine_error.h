// The error of the engine's own layers (package, XML, model, text, image): why a document cannot
// be read, changed or saved, in words for the user, exactly as the log records it. The layers
// know nothing of the automation port; the port's objects hand this error on to their callers as
// the port's own (see engine/port/port_edge.h).
#pragma once

#include <stdexcept>

namespace inkveil::engine {

class EngineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace inkveil::engine
