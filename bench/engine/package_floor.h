// What saving a package costs without any change: the floors the engine is measured against.
#pragma once

#include <cstdint>
#include <filesystem>

namespace inkveil::bench {

// Reads every entry of the package in full (inflated) and writes a new package with the
// same entries, compressed again the way they were stored, to a temporary file in the same
// folder that is flushed and renamed over the original.
void RewritePackage(const std::filesystem::path& file);

// Writes a new package whose entries are copied as they are stored (never inflated), the
// same way: the least any rewrite of the file costs.
void CopyPackage(const std::filesystem::path& file);

struct PackageFacts {
    std::uint64_t largestXmlPart = 0;  // uncompressed bytes
    std::uint64_t media = 0;           // uncompressed bytes of word/media
};

PackageFacts DescribePackage(const std::filesystem::path& file);

}  // namespace inkveil::bench
