// A real folder tree in the system's temporary folder, removed again with the fixture.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace inkveil::testing_support {

class TempTree {
  public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The tree's root folder as text, without a trailing separator.
    std::string Root() const { return root_.string(); }
    // root followed by relative (which uses "/" between its parts) as a native path.
    std::string Path(const std::string& relative) const;

    // Creates an empty file, and the folders above it.
    void File(const std::string& relative) const;
    void Folder(const std::string& relative) const;

    // The names in folder in the order the file system lists them.
    std::vector<std::string> ListingOrder(const std::string& relative) const;

  private:
    std::filesystem::path root_;
};

}  // namespace inkveil::testing_support
