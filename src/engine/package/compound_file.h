// The stream names of an OLE compound file (the container of legacy .doc files and of
// password-encrypted Office documents), read from its directory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace inkveil::engine {

inline constexpr unsigned char kCompoundFileSignature[8] = {0xD0, 0xCF, 0x11, 0xE0,
                                                            0xA1, 0xB1, 0x1A, 0xE1};

// The names (UTF-16 code units below 128 kept, others as '?') of every directory entry;
// nothing when the directory cannot be read.
std::optional<std::vector<std::string>> CompoundFileEntryNames(const std::string& path);

// Reads up to size bytes at offset into data; the number read.
using CompoundFileReader =
    std::function<std::size_t(std::uint64_t offset, char* data, std::size_t size)>;
// The same for a file of fileSize bytes read through read (an opened file, never its path).
std::optional<std::vector<std::string>> CompoundFileEntryNames(std::uint64_t fileSize,
                                                               const CompoundFileReader& read);

}  // namespace inkveil::engine
