// Where --output puts the processed copy of each document, and the copying itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace inkveil::cli {

struct OutputTarget {
    std::string Path;
    // Set when an earlier document of the run has the same target.
    bool Clash = false;
};

// For each entry: its path relative to the folder argument that found it (roots[i]), or its
// bare name when it was named itself, under outputDir.
std::vector<OutputTarget> MirrorTargets(const std::vector<std::string>& entries,
                                        const std::vector<std::string>& roots,
                                        const std::string& outputDir);

// Copies the original to its target, making the folders on the way. Never replaces a file:
// a target that exists already fails. Gives the failure's description, or nothing.
std::optional<std::string> CopyToTarget(const std::string& original, const OutputTarget& target);

// Removes a copy that could not be processed, so no unprocessed copy is left among the results.
void DiscardCopy(const OutputTarget& target);

}  // namespace inkveil::cli
