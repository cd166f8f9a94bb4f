// The port's edge. Below it the engine's layers (package, XML, model, text, image) throw
// EngineError; above it the callers of the automation objects see word::AutomationError, as
// from every other implementation of the port, with the same description.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "engine/engine_error.h"
#include "watermark/word.h"

namespace inkveil::engine {

// What the automation objects themselves refuse: a closed document, an item out of range, a
// member or value the engine does not offer.
[[noreturn]] void ThrowAutomation(const std::string& description);

// The text of the port's error for what the standard library threw while a document was opened
// or saved (out of memory, a file call): its own texts are English.
[[noreturn]] void ThrowAutomationFor(const std::exception& failure);

// Runs a member's body, which calls into the engine's layers: an EngineError leaves it as
// word::AutomationError with the same description, anything else unchanged.
template <typename Body>
decltype(auto) AtPortEdge(Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (const EngineError& error) {
        ThrowAutomation(error.what());
    }
}

// The same for opening and saving a document, where also what the standard library throws
// leaves as word::AutomationError, described for the user. (The layers below cannot throw the
// port's error: they do not include it, which engine.layer_includes checks.)
template <typename Body>
decltype(auto) AtDocumentEdge(Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (const EngineError& error) {
        ThrowAutomation(error.what());
    } catch (const word::AutomationError&) {
        throw;  // already the port's, with its own description
    } catch (const std::exception& failure) {
        ThrowAutomationFor(failure);
    }
}

}  // namespace inkveil::engine
