// The documents named on the command line, gathered into the document list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "filelist/document_list.h"

namespace inkveil::cli {

struct CollectedDocuments {
    DocumentList List;
    // For each entry, in list order: the folder argument that found it, ending with a separator;
    // empty for a document named itself.
    std::vector<std::string> Roots;
    // When first bytes were asked for: for each entry, in list order, whether the document begins
    // with them, for an entry named itself (looked at together with its kind); nothing for one
    // found in a folder.
    std::vector<std::optional<bool>> StartsWith;
};

struct MissingPath {
    std::string Path;
};

// A file is taken as given; a folder adds its documents by the flat listing, or by the walk
// when recursive. Paths are made absolute. Every road goes through the add step, so a document
// reached twice is listed once, for the argument that reached it first. A folder's documents
// that lie in outputFolder (when given: the results of an earlier run there) are left out. A
// long list of paths is looked up on up to threads threads; with firstBytes, each file named is
// also looked at for whether it begins with them, in the same look-up.
std::variant<CollectedDocuments, MissingPath> CollectDocuments(
    const std::vector<std::string>& paths, bool recursive,
    const std::optional<std::string>& outputFolder, unsigned threads = 1,
    std::string_view firstBytes = {});

}  // namespace inkveil::cli
