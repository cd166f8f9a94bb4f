#include "scratch_folder.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "platform/utf8.h"

namespace inkveil::testing {

namespace fs = std::filesystem;
using platform::PathFromUtf8;
using platform::Utf8FromPath;

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Lets the entry be deleted: the owner may write (and enter) it; on Windows it loses the
// read-only, hidden and system attributes, any of which makes deleting it fail.
void MakeRemovable(const fs::path& path) {
#ifdef _WIN32
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
#else
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
#endif
}

}  // namespace

ScratchFolder::ScratchFolder(std::string_view label) {
    // A label may be a test's name, which holds "/" when the test has parameters.
    std::string name = "inkveil-";
    for (const char c : label) {
        name += std::string_view("/\\:*?\"<>|").find(c) == std::string_view::npos ? c : '-';
    }
    // Test programs run side by side, and ctest runs each test in a process of its own: the
    // time, a random number and a counter keep the names apart, and a name that is taken all
    // the same is drawn again.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const fs::path temp = fs::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        root_ = temp / PathFromUtf8(name + "-" + std::to_string(stamp) + "-" +
                                    std::to_string(random()) + "-" + std::to_string(counter++));
        if (fs::create_directory(root_)) {
            break;
        }
        if (attempt == 100) {
            throw std::runtime_error("no scratch folder in " + Utf8FromPath(temp));
        }
    }
    rootText_ = Utf8FromPath(root_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    MakeRemovable(root_);
    // Each folder is made removable before the walk enters it; links are not followed.
    for (auto entry = fs::recursive_directory_iterator(root_, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        if (!entry->is_symlink(error)) {
            MakeRemovable(entry->path());
        }
    }
    fs::remove_all(root_, error);
}

std::string ScratchFolder::Path(std::string_view relative) const {
    if (relative.empty()) {
        return rootText_;
    }
    std::string path = rootText_;
    path += kSeparator;
    for (const char c : relative) {
        path += c == '/' || c == '\\' ? kSeparator : c;
    }
    return path;
}

fs::path ScratchFolder::operator/(std::string_view relative) const {
    return PathFromUtf8(Path(relative));
}

std::string ScratchFolder::Write(std::string_view relative, std::string_view bytes) const {
    WriteFile(*this / relative, bytes);
    return Path(relative);
}

std::string ScratchFolder::MakeFolder(std::string_view relative) const {
    fs::create_directories(*this / relative);
    return Path(relative);
}

std::string ReadFile(const std::string& path) {
    return ReadFile(PathFromUtf8(path));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        throw std::runtime_error("cannot open " + Utf8FromPath(path));
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadFileIfAny(const std::string& path) {
    return ReadFileIfAny(PathFromUtf8(path));
}

std::string ReadFileIfAny(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, std::string_view bytes) {
    WriteFile(PathFromUtf8(path), bytes);
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + Utf8FromPath(path));
    }
}

}  // namespace inkveil::testing
