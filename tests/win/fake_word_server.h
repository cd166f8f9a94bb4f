// The fake "Word.Application" registered in the prefix for one test, with its journal.
#pragma once

#include <string>
#include <vector>

#include "fake_word.h"

namespace inkveil::test {

class FakeWordServer {
  public:
    // Registers the fake as "Word.Application" and resets it.
    FakeWordServer();
    // Removes the registration.
    ~FakeWordServer();
    FakeWordServer(const FakeWordServer&) = delete;
    FakeWordServer& operator=(const FakeWordServer&) = delete;

    static void Unregister();

    // The journal's lines, and those that contain text.
    static std::vector<std::string> Journal();
    static std::vector<std::string> JournalLinesWith(const std::string& text);
};

}  // namespace inkveil::test
