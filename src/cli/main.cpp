// inkveil: one watermark operation over a batch of documents, from the command line.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

namespace {

std::string ToUtf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1) {
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    }
    return utf8;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(ToUtf8(argv[i]));
    }
    return inkveil::cli::RunCommandLine(args, std::cout, std::cerr, _isatty(_fileno(stderr)) != 0);
}

#else
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // The zip library converts every entry's time through the C library's time zone, which,
    // unless TZ names the zone, looks at the zone file again on each call under a process-wide
    // lock; naming the system's zone once keeps parallel workers from queueing there.
    if (std::getenv("TZ") == nullptr) {
        setenv("TZ", ":/etc/localtime", 0);
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    return inkveil::cli::RunCommandLine(args, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
#endif
