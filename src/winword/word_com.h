// The automation port over COM: "Word.Application" of Microsoft Word or of Kingsoft's suite,
// driven by IDispatch late binding with the member names of Word's object model.
#pragma once

#include <memory>

#include "watermark/word.h"

namespace inkveil::winword {

// A factory for the calling thread: it makes that thread a COM apartment (single-threaded,
// unless the thread already is a multithreaded one) and registers a message filter that retries
// calls the word processor rejects while it is busy. Use it, and every object it makes, on that
// thread only, and release those objects before the factory.
std::unique_ptr<word::ApplicationFactory> MakeWordComFactory();

}  // namespace inkveil::winword
