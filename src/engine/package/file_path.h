// UTF-8 paths handed to the standard library's file system interface.
#pragma once

#include <filesystem>
#include <string>

namespace inkveil::engine {

inline std::filesystem::path FsPath(const std::string& utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace inkveil::engine
