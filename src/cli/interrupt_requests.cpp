/*
 * Turns SIGINT and SIGTERM into one process-wide flag, which all InterruptRequests objects share.
 */
#include "cli/interrupt_requests.h"

#include <csignal>

namespace inkveil::cli {
namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnRequest(int signal) {
    requested.store(true);
    std::signal(signal, SIG_DFL);
}

}  // namespace

InterruptRequests::InterruptRequests() {
    // Cleared before the handlers go in; the other way round, a request arriving in between would
    // be lost.
    requested.store(false);
    std::signal(SIGINT, OnRequest);
    std::signal(SIGTERM, OnRequest);
}

InterruptRequests::~InterruptRequests() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

const std::atomic<bool>& InterruptRequests::Requested() const {
    return requested;
}

}  // namespace inkveil::cli
