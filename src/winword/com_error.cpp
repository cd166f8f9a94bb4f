/*
 * Turns failed COM calls into word::AutomationError with readable text. ThrowCallFailure prefers
 * the component's own description and falls back on SystemErrorText, while ThrowConversionFailure
 * uses the system text and adds the member's name.
 */
#include "winword/com_error.h"

#include <cstdio>
#include <string>

#include "platform/win32/wide_text.h"
#include "watermark/word.h"

namespace inkveil::winword {

namespace {

// Copies the text by its stored length, then frees and nulls the caller's pointer so that it
// cannot be freed twice. Null gives an empty string.
std::string TakeText(BSTR& text) {
    std::string utf8;
    if (text != nullptr) {
        utf8 = platform::FromWide({text, ::SysStringLen(text)});
        ::SysFreeString(text);
        text = nullptr;
    }
    return utf8;
}

}  // namespace

std::string SystemErrorText(HRESULT hr) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, hence the LocalFree after the copy. Inserts stay unexpanded
    // because no arguments are supplied for them.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : L"";
    ::LocalFree(buffer);
    // The system ends its texts with a line end; the log line must stay one line.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    if (!text.empty()) {
        return platform::FromWide(text);
    }
    char code[32];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return std::string("错误 ") + code;
}

void ThrowCallFailure(HRESULT hr, EXCEPINFO* info) {
    std::string description;
    HRESULT status = hr;
    if (hr == DISP_E_EXCEPTION && info != nullptr) {
        // The deferred call fills in the strings, so it must run before they are taken.
        if (info->pfnDeferredFillIn != nullptr) {
            info->pfnDeferredFillIn(info);
        }
        description = TakeText(info->bstrDescription);
        TakeText(info->bstrSource);
        TakeText(info->bstrHelpFile);
        // A component may leave scode at zero; hr then remains the status.
        if (FAILED(info->scode)) {
            status = info->scode;
        }
    }
    throw word::AutomationError(description.empty() ? SystemErrorText(status) : description);
}

void ThrowConversionFailure(HRESULT hr, std::wstring_view member) {
    throw word::AutomationError(SystemErrorText(hr) + " (" + platform::FromWide(member) + ")");
}

}  // namespace inkveil::winword
