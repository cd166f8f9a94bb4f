// UTF-8 text to and from file-system paths, whatever the system's narrow encoding is.
#pragma once

#include <filesystem>
#include <string>

namespace inkveil::cli {

inline std::filesystem::path PathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace inkveil::cli
