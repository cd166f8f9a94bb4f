// Ctrl-C and termination requests while a run lasts: the first one asks the run to stop taking
// documents (those under way are finished, so no half-saved file is left behind); a second one
// ends the program at once, as usual.
#pragma once

#include <atomic>

namespace inkveil::cli {

class InterruptRequests {
  public:
    InterruptRequests();   // takes over SIGINT and SIGTERM
    ~InterruptRequests();  // gives them back
    InterruptRequests(const InterruptRequests&) = delete;
    InterruptRequests& operator=(const InterruptRequests&) = delete;

    // Set once a request has come.
    const std::atomic<bool>& Requested() const;
};

}  // namespace inkveil::cli
