// Folder listings in the order the file system gives them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace inkveil::platform {

struct FolderEntry {
    std::string Name;  // without folder; "." and ".." are never given
    // The bits of file_attributes.h that tell its kind (folder or not, through links) and
    // whether it is hidden or a system entry; kInvalidAttributes when unreadable. Whether it is
    // read-only is given only where the listing says (Windows), not on POSIX systems, where it
    // would take a status of each entry.
    std::uint32_t Attributes;
};

// Calls visit for each entry of folder, unsorted, until visit returns false. False when the
// folder cannot be listed.
bool ListFolder(const std::string& folder, const std::function<bool(const FolderEntry&)>& visit);

// What makes a folder the same folder whatever path reaches it (device and file number), so
// that a walk can recognise a folder it has been in; nothing when it cannot be read.
std::optional<std::string> FolderIdentity(const std::string& folder);

}  // namespace inkveil::platform
