// The fake "Word.Application" registered in the prefix for one test, with its journal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fake_word.h"
#include "winword/dispatch.h"

namespace inkveil::testing {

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

// The fake registered as a local server (fake_word_server.exe beside the test), and a connection
// of the test's own to it: it keeps the server running for others to connect to, and carries the
// test's controls (FakeJournal, FakeFailCall). Makes the thread a COM apartment meanwhile.
class FakeWordLocalServer {
  public:
    FakeWordLocalServer();
    ~FakeWordLocalServer();
    FakeWordLocalServer(const FakeWordLocalServer&) = delete;
    FakeWordLocalServer& operator=(const FakeWordLocalServer&) = delete;

    winword::Dispatch& Controls() { return *controls_; }
    // The server's journal, as text.
    std::string Journal() { return controls_->GetText(L"FakeJournal"); }

  private:
    bool apartment_ = false;
    FakeWordRegistration registration_;
    std::optional<winword::Dispatch> controls_;
};

}  // namespace inkveil::testing
