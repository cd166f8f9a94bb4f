// The stream names of an OLE compound file (the container of legacy .doc files and of
// password-encrypted Office documents), read from its directory.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace inkveil::engine {

inline constexpr unsigned char kCompoundFileSignature[8] = {0xD0, 0xCF, 0x11, 0xE0,
                                                            0xA1, 0xB1, 0x1A, 0xE1};

// The names (UTF-16 code units below 128 kept, others as '?') of every directory entry;
// nothing when the directory cannot be read.
std::optional<std::vector<std::string>> CompoundFileEntryNames(const std::string& path);

}  // namespace inkveil::engine
