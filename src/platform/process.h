// Starting other programs.
#pragma once

#include <string>

namespace inkveil::platform {

// Shows a text file in the system's text viewer (Notepad on Windows), without waiting for it.
// The path is handed over as one argument; no shell is involved. False when nothing started.
bool OpenInTextViewer(const std::string& path);

}  // namespace inkveil::platform
