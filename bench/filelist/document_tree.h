// A folder tree of documents in the system's temporary folder, removed again at the end.
#pragma once

#include <filesystem>
#include <string>

namespace inkveil::bench {

class DocumentTree {
public:
    // folders x subfolders folders, each with documents ".doc" files and a few other files.
    DocumentTree(int folders, int subfolders, int documents);
    ~DocumentTree();
    DocumentTree(const DocumentTree&) = delete;
    DocumentTree& operator=(const DocumentTree&) = delete;

    std::string Root() const { return root_.string(); }
    int DocumentCount() const { return count_; }

private:
    std::filesystem::path root_;
    int count_ = 0;
};

}  // namespace inkveil::bench
