// Zip archives written byte by byte for tests that need packages no zip library would make.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace inkveil::testing {

// The CRC-32 of a zip entry's bytes.
std::uint32_t Crc32(const std::string& bytes);

// A zip archive of stored entries exactly as listed, in their order: the same name twice if
// asked, names no zip library would add.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace inkveil::testing
