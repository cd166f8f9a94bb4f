#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>

extern char** environ;

namespace inkveil::platform {

bool OpenInTextViewer(const std::string& path) {
    // xdg-open hands the file to the desktop's text viewer and returns; the path travels as one
    // argument vector entry, never through a shell.
    std::string program = "xdg-open";
    std::string argument = path;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    // Nobody waits for the viewer; its exit is collected in the background.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace inkveil::platform
