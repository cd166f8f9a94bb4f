// The Windows API for the Win32 side of the platform layer. <windows.h> maps the names of the
// A/W function pairs onto macros, two of which are also names of the platform layer itself.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef GetFileAttributes
#undef SetFileAttributes
