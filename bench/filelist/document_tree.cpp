/*
 * Builds a tree of empty files under a clock-stamped folder and deletes it on destruction. Only
 * the documents are counted; the two extra files in each folder are there for a scan to pass over.
 */
#include "document_tree.h"

#include <chrono>
#include <fstream>

namespace inkveil::bench {

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& path) {
    std::ofstream{path};
}

}  // namespace

DocumentTree::DocumentTree(int folders, int subfolders, int documents) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = fs::temp_directory_path() / ("inkveil-bench-" + std::to_string(stamp));
    for (int f = 0; f < folders; ++f) {
        for (int s = 0; s < subfolders; ++s) {
            const fs::path folder =
                root_ / ("部门 " + std::to_string(f)) / ("folder " + std::to_string(s));
            fs::create_directories(folder);
            for (int d = 0; d < documents; ++d) {
                // Even numbers get .doc and odd ones .DOC, so a scan must ignore case to find them
                // all.
                Touch(folder / ("报告 " + std::to_string(d) + (d % 2 == 0 ? ".doc" : ".DOC")));
                ++count_;
            }
            // Not counted: 2 x 3 folders of 4 documents give a count of 24 with 36 files on disk.
            Touch(folder / "notes.txt");
            Touch(folder / "~$报告 0.doc");
        }
    }
}

DocumentTree::~DocumentTree() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

}  // namespace inkveil::bench
