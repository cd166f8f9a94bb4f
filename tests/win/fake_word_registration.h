// The fake "Word.Application" registered in the prefix for one test, with its journal.
#pragma once

#include <string>
#include <vector>

#include "fake_word.h"

namespace inkveil::test {

class FakeWordRegistration {
  public:
    // Registers the fake as "Word.Application" and resets it.
    FakeWordRegistration();
    // Removes the registration.
    ~FakeWordRegistration();
    FakeWordRegistration(const FakeWordRegistration&) = delete;
    FakeWordRegistration& operator=(const FakeWordRegistration&) = delete;

    static void Unregister();

    // The journal's lines, and those that contain text.
    static std::vector<std::string> Journal();
    static std::vector<std::string> JournalLinesWith(const std::string& text);
};

}  // namespace inkveil::test
