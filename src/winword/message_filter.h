// The apartment's message filter: a call that the word processor rejects because it is busy
// (RPC_E_CALL_REJECTED, RPC_E_SERVERCALL_RETRYLATER) is tried again for a bounded time instead of
// failing the document at once.
#pragma once

#include "winword/com_api.h"

namespace inkveil::winword {

// How long a rejected call keeps being retried, and the pause between two tries.
inline constexpr DWORD kRetryRejectedCallsForMs = 60000;
inline constexpr DWORD kRetryPauseMs = 250;

// The filter, with one reference for the caller.
IMessageFilter* NewRetryingMessageFilter();

// Installs the filter in the calling thread's apartment for as long as it lives, and puts back
// the one that was there before. Does nothing in a multithreaded apartment, which has no filter.
class ScopedMessageFilter {
  public:
    ScopedMessageFilter();
    ~ScopedMessageFilter();
    ScopedMessageFilter(const ScopedMessageFilter&) = delete;
    ScopedMessageFilter& operator=(const ScopedMessageFilter&) = delete;

  private:
    bool installed_ = false;
    IMessageFilter* previous_ = nullptr;
};

}  // namespace inkveil::winword
