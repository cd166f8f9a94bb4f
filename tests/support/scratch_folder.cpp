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

namespace inkveil::testing {

namespace fs = std::filesystem;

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

fs::path FromUtf8(std::string_view text) {
    return std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size());
}

std::string ToUtf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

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
        root_ = temp / FromUtf8(name + "-" + std::to_string(stamp) + "-" +
                                std::to_string(random()) + "-" + std::to_string(counter++));
        if (fs::create_directory(root_)) {
            break;
        }
        if (attempt == 100) {
            throw std::runtime_error("no scratch folder in " + ToUtf8(temp));
        }
    }
    rootText_ = ToUtf8(root_);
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
    return FromUtf8(Path(relative));
}

std::string ScratchFolder::Write(std::string_view relative, std::string_view bytes) const {
    const fs::path file = *this / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + Path(relative));
    }
    return Path(relative);
}

std::string ScratchFolder::MakeFolder(std::string_view relative) const {
    fs::create_directories(*this / relative);
    return Path(relative);
}

std::string ReadFile(const std::string& path) {
    return ReadFile(FromUtf8(path));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        throw std::runtime_error("cannot open " + ToUtf8(path));
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadFileIfAny(const std::string& path) {
    return ReadFileIfAny(FromUtf8(path));
}

std::string ReadFileIfAny(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + ToUtf8(path));
    }
}

}  // namespace inkveil::testing
