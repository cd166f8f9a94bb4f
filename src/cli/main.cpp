// inkveil: one watermark operation over a batch of documents, from the command line.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "platform/win32/wide_text.h"

int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(inkveil::platform::FromWide(argv[i]));
    }
    return inkveil::cli::RunCommandLine(args, std::cout, std::cerr, _isatty(_fileno(stderr)) != 0);
}

#else
#include <unistd.h>

#include <cstdlib>
#if defined(__GLIBC__) && !defined(INKVEIL_MIMALLOC)
#include <malloc.h>
#endif
#ifdef INKVEIL_MIMALLOC
#include <mimalloc.h>

#include "platform/memory.h"
#endif

int main(int argc, char** argv) {
    // Each save converts the time of its new entries once through the C library's time zone,
    // which, unless TZ names the zone, looks at the zone file again on each call under a
    // process-wide lock; naming the system's zone once keeps that call short.
    if (std::getenv("TZ") == nullptr) {
        setenv("TZ", ":/etc/localtime", 0);
    }
#if defined(__GLIBC__) && !defined(INKVEIL_MIMALLOC)
    // Every save allocates a compressor of a few hundred kilobytes and an output buffer of a
    // megabyte, every part read buffers of its size. By default the C library hands such blocks
    // back to the system at once and faults fresh zeroed pages in for the next; keeping them
    // saves that work on every document.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
#endif
#ifdef INKVEIL_MIMALLOC
    // A worker done with its documents hands its heap's pages back at once: forced, mimalloc
    // gives the system the pages of the thread's freed blocks and of its cached segments.
    inkveil::platform::SetFreedMemoryRelease([] { mi_collect(true); });
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    return inkveil::cli::RunCommandLine(args, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
#endif
