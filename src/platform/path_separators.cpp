/*
 * Finds a path's folder part by scanning back to its last separator.
 */
#include <string>

#include "platform/paths.h"

namespace inkveil::platform {

bool IsPathSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

std::string GetFileFolder(const std::string& path) {
    // i is one past the character tested, so the unsigned count ends at 0 without wrapping; "a/b"
    // stops at i = 2 and gives "a/".
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsPathSeparator(path[i - 1])) {
            return path.substr(0, i);
        }
    }
    return {};
}

}  // namespace inkveil::platform
