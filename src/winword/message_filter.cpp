/*
 * Keeps calls out of this apartment going while the server is busy. When a call is rejected, COM
 * asks the filter, which answers with a pause before the next try or with giving up.
 * ScopedMessageFilter registers such a filter and keeps the one it displaced; its destructor swaps
 * that one back. Registration belongs to the calling thread, so construction and destruction must
 * happen on the same thread.
 */
#include "winword/message_filter.h"

namespace inkveil::winword {

namespace {

class RetryingMessageFilter final : public IMessageFilter {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IMessageFilter) {
            *object = static_cast<IMessageFilter*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ::InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = ::InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        // The count is returned from the local copy, because the object may be gone by now.
        return left;
    }

    // Calls into this apartment (the client's) are served as usual.
    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
        return SERVERCALL_ISHANDLED;
    }

    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD elapsedMs, DWORD rejectType) override {
        const bool busy = rejectType == SERVERCALL_RETRYLATER || rejectType == SERVERCALL_REJECTED;
        // The elapsed time counts from the first try: a call rejected at 59,900 ms is tried again,
        // one at 60,000 ms is not.
        if (!busy || elapsedMs >= kRetryRejectedCallsForMs) {
            return static_cast<DWORD>(-1);  // give up: the call fails with the rejection
        }
        // COM takes values below 100 as "retry at once", so the pause must stay at 100 or more to
        // be one.
        return kRetryPauseMs;
    }

    // Window messages that arrive while a call is outstanding take their default course.
    DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override {
        return PENDINGMSG_WAITDEFPROCESS;
    }

  private:
    // Starts at 1 for the creator, who gives it up with Release.
    LONG references_ = 1;
};

}  // namespace

IMessageFilter* NewRetryingMessageFilter() {
    return new RetryingMessageFilter();
}

ScopedMessageFilter::ScopedMessageFilter() {
    IMessageFilter* filter = NewRetryingMessageFilter();
    installed_ = SUCCEEDED(::CoRegisterMessageFilter(filter, &previous_));
    filter->Release();  // the apartment holds its own reference while installed
}

ScopedMessageFilter::~ScopedMessageFilter() {
    if (installed_) {
        // Receives the reference the apartment held on our filter, which is now ours to release.
        IMessageFilter* ours = nullptr;
        ::CoRegisterMessageFilter(previous_, &ours);
        if (ours != nullptr) {
            ours->Release();
        }
    }
    if (previous_ != nullptr) {
        previous_->Release();
    }
}

}  // namespace inkveil::winword
