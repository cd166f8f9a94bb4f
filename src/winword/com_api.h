// The Windows COM and automation headers, for the adapter's own files.
#pragma once

#include "platform/win32/windows_api.h"
// After <windows.h>, on which they build.
#include <objbase.h>
#include <oleauto.h>
