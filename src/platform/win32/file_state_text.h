// The state of a file as platform::FileState gives it, from the facts that both a file's
// attributes and a folder's listing hold.
#pragma once

#include <optional>
#include <string>

#include "platform/win32/windows_api.h"

namespace inkveil::platform {

// Size, last-write and creation times; nothing for a folder or a reparse point.
std::optional<std::string> FileStateText(DWORD attributes, DWORD sizeHigh, DWORD sizeLow,
                                         const FILETIME& written, const FILETIME& created);

}  // namespace inkveil::platform
