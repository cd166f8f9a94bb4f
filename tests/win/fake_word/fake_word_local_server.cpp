// The local server: the fake "Word.Application" in a process of its own, as Word is. COM starts
// it with "-Embedding"; it serves until the last of its objects is released.
#include "fake_word_model.h"

namespace {

DWORD mainThread = 0;

void EndServing() {
    ::PostThreadMessageW(mainThread, WM_QUIT, 0, 0);
}

}  // namespace

int main() {
    mainThread = ::GetCurrentThreadId();
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    fake_word::OnLastObjectReleased(EndServing);
    DWORD registration = 0;
    if (FAILED(::CoRegisterClassObject(fake_word::kLocalServerClassId, fake_word::ClassFactory(),
                                       CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &registration))) {
        ::CoUninitialize();
        return 2;
    }
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::CoRevokeClassObject(registration);
    ::CoUninitialize();
    return 0;
}
