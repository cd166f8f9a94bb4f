// Replacing a file so that it is never left half written.
#pragma once

#include <functional>
#include <string>

namespace inkveil::engine {

// write() fills a temporary file in the folder of target; that file is flushed to the disk and
// renamed over target, taking target's permission bits. When target is a symbolic link, the
// file it points to is replaced and the link stays. On failure the temporary file is removed,
// target is untouched and word::AutomationError is thrown.
void ReplaceFileSafely(const std::string& target,
                       const std::function<void(const std::string& temporaryPath)>& write);

}  // namespace inkveil::engine
