// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace inkveil::testing {

// UTF-8 texts to paths and back, whatever the system's narrow code page.
inline std::filesystem::path FromUtf8(const std::string& text) {
    return std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size());
}
inline std::string ToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

class TempFolder {
  public:
    TempFolder() {
        std::random_device random;
        do {
            path_ = std::filesystem::temp_directory_path() /
                    ("inkveil-" + std::to_string(random()) + std::to_string(random()));
        } while (!std::filesystem::create_directory(path_));
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name = {}) const {
        return ToUtf8(name.empty() ? path_ : path_ / FromUtf8(name));
    }

    // Creates a file with the given content and returns its path.
    std::string Write(const std::string& name, const std::string& content = "x") const {
        const auto file = path_ / FromUtf8(name);
        std::ofstream(file, std::ios::binary) << content;
        return ToUtf8(file);
    }

  private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(FromUtf8(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace inkveil::testing
