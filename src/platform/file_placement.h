// Giving a finished file its name without replacing anything.
#pragma once

#include <string>

namespace inkveil::platform {

enum class NewNameResult { Placed, Exists, Failed };

// Renames from to to (both in the same folder) only when no file of that name exists there;
// checked and done in one step where the file system allows it.
NewNameResult RenameToNewName(const std::string& from, const std::string& to);

// Pushes a file's contents to the disk. False when it could not.
bool FlushFile(const std::string& path);

}  // namespace inkveil::platform
