/*
 * Makes an empty folder under the system's temporary folder and deletes it with everything in it
 * when the object is destroyed. The constructor sets root_, and the other methods resolve their
 * relative paths against it through Path. Failures to create or list something throw, while a
 * failed removal is ignored.
 */
#include "temp_tree.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>

namespace inkveil::testing_support {

namespace fs = std::filesystem;

TempTree::TempTree() {
    static std::atomic<unsigned> counter{0};
    // Test programs run side by side: the time, a random number and a counter keep them apart.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = fs::temp_directory_path() /
            ("inkveil-filelist-" + std::to_string(stamp) + "-" +
             std::to_string(std::random_device{}()) + "-" + std::to_string(counter++));
    fs::create_directories(root_);
}

TempTree::~TempTree() {
    std::error_code ignored;
    // The overload with an error code reports failure without throwing; an exception leaving a
    // destructor would end the test program.
    fs::remove_all(root_, ignored);
}

std::string TempTree::Path(const std::string& relative) const {
    // make_preferred turns "/" into "\" on Windows. An absolute argument would replace root_
    // instead of extending it.
    return (root_ / fs::path(relative).make_preferred()).string();
}

void TempTree::File(const std::string& relative) const {
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    // Opening for output creates the file, or empties one already there.
    std::ofstream out(path);
    if (!out) {
        throw std::runtime_error("cannot create " + path.string());
    }
}

void TempTree::Folder(const std::string& relative) const {
    fs::create_directories(Path(relative));
}

std::vector<std::string> TempTree::ListingOrder(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path(relative))) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace inkveil::testing_support
