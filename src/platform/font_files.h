// The font files Windows has installed, for code that reads fonts itself (there is no fontconfig
// on Windows). Windows only.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace inkveil::platform {

// Every font file (.ttf, .ttc, .otf, .otc) of the Windows fonts folder and of the user's own
// fonts folder, and every file the registry's font lists (machine and user) name, each once,
// as UTF-8 paths. Files that do not exist are left out.
std::vector<std::string> InstalledFontFiles();

struct InstalledFontFile {
    std::string Path;  // UTF-8
    // The file's state as FileState (kept_file.h) gives it, read from the listing of its folder
    // when the file was found there, so that it need not be asked for again; nothing otherwise.
    std::optional<std::string> State;
};

// The same files, with their states where the folders' listings gave them.
std::vector<InstalledFontFile> InstalledFontFilesAndStates();

}  // namespace inkveil::platform
