// The message filter gives a busy word processor time, but not for ever.
#include "winword/message_filter.h"

#include <gtest/gtest.h>

namespace inkveil::testing {

using inkveil::winword::kRetryRejectedCallsForMs;
using inkveil::winword::NewRetryingMessageFilter;
using inkveil::winword::ScopedMessageFilter;

namespace {

TEST(WordComMessageFilter, RetriesABusyServerForABoundedTime) {
    IMessageFilter* filter = NewRetryingMessageFilter();
    constexpr DWORD kGiveUp = static_cast<DWORD>(-1);
    // Both rejection codes go through the same checks. The second argument is the time in
    // milliseconds that the call has been waiting. By COM's contract an answer of 100 or more is a
    // wait in milliseconds before the retry, 0 to 99 means retry at once, and -1 cancels the call.
    for (const DWORD rejection : {SERVERCALL_RETRYLATER, SERVERCALL_REJECTED}) {
        const DWORD first = filter->RetryRejectedCall(nullptr, 0, rejection);
        EXPECT_GE(first, 100u) << "a pause, not a busy loop";
        EXPECT_LT(first, 1000u);
        // The limit itself is excluded: one millisecond before it the call is still retried,
        // exactly at it the filter gives up.
        EXPECT_NE(filter->RetryRejectedCall(nullptr, kRetryRejectedCallsForMs - 1, rejection),
                  kGiveUp);
        EXPECT_EQ(filter->RetryRejectedCall(nullptr, kRetryRejectedCallsForMs, rejection), kGiveUp);
    }
    EXPECT_EQ(filter->HandleInComingCall(0, nullptr, 0, nullptr),
              static_cast<DWORD>(SERVERCALL_ISHANDLED));
    filter->Release();
}

TEST(WordComMessageFilter, IsInstalledForItsLifetimeAndThePreviousOneComesBack) {
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    IMessageFilter* before = NewRetryingMessageFilter();
    IMessageFilter* none = nullptr;
    // A known filter is installed first, so that the pointer found at the end can be compared with
    // it. COM accepts a filter only on a single-threaded apartment's thread, hence the
    // CoInitializeEx above.
    ASSERT_EQ(::CoRegisterMessageFilter(before, &none), S_OK);
    {
        const ScopedMessageFilter scoped;
        IMessageFilter* current = nullptr;
        // COM has no getter for the filter. Registering null takes the current one out and hands
        // it over with a reference that must be released.
        ASSERT_EQ(::CoRegisterMessageFilter(nullptr, &current), S_OK);
        EXPECT_NE(current, nullptr);
        EXPECT_NE(current, before);
        ::CoRegisterMessageFilter(current, nullptr);  // put it back for the scope's end
        current->Release();
    }
    IMessageFilter* after = nullptr;
    ASSERT_EQ(::CoRegisterMessageFilter(nullptr, &after), S_OK);
    EXPECT_EQ(after, before);
    if (after != nullptr) {
        after->Release();
    }
    before->Release();
    ::CoUninitialize();
}

}  // namespace
}  // namespace inkveil::testing
