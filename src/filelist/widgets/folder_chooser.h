// The folder browser: holds the browser's settings and its result.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

namespace inkveil {

class FolderChooser {
  public:
    // Title line of the browser; "Select a Folder..." is shown when it is empty.
    std::string Caption;
    // The browser's owner window; 0 for none.
    WId hwnd = 0;
    // The shell's browse flags. The Qt folder chooser has no switches of that kind; it always
    // shows folders only, like the shell's browser with flags 0.
    std::int16_t Flags = 0;
    // Where the chooser opens; empty for its own choice.
    std::string StartFolder;
    // The chosen folder's path with the platform's separators; empty when none was chosen.
    std::string Folder;

    // Shows the platform's folder chooser and stores the result in Folder.
    void GetFolder();
};

}  // namespace inkveil
