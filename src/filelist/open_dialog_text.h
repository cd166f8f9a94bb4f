// The open dialog's file-name text and the paths it stands for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace inkveil {

// The separator between the parts of a multiple selection.
inline constexpr char kDialogTextSeparator = '\0';

// The paths in the file-name text of an open dialog that allows a multiple selection:
// - empty text (the dialog was cancelled): no paths;
// - one part: the full path of the one chosen file;
// - several parts separated by NUL characters: a folder, then the names chosen in it, each
//   joined to the folder with one separator (none is added when the folder already ends with
//   one, as a root folder does, or is empty).
// The paths keep the dialog's order and are taken as they are: no suffix or owner-file test.
std::vector<std::string> ChosenPaths(std::string_view dialogText);

}  // namespace inkveil
