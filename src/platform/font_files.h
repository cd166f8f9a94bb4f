// The font files Windows has installed, for code that reads fonts itself (there is no fontconfig
// on Windows). Windows only.
#pragma once

#include <string>
#include <vector>

namespace inkveil::platform {

// Every font file (.ttf, .ttc, .otf, .otc) of the Windows fonts folder and of the user's own
// fonts folder, and every file the registry's font lists (machine and user) name, each once,
// as UTF-8 paths. Files that do not exist are left out.
std::vector<std::string> InstalledFontFiles();

}  // namespace inkveil::platform
