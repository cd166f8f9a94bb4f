// A fresh folder under the temporary folder for one test, removed with everything in it.
#pragma once

#include <cstdint>
#include <string>

namespace inkveil::test {

class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder's path without a trailing separator (UTF-8).
    const std::string& Path() const { return path_; }
    // Path() + "\" + relative.
    std::string Join(const std::string& relative) const;

    // Creates a file (with the given contents and attributes) or a folder; returns its path.
    std::string AddFile(const std::string& relative, std::uint32_t attributes = 0,
                        const std::string& contents = "x");
    std::string AddFolder(const std::string& relative, std::uint32_t attributes = 0);

  private:
    std::string path_;
};

// The whole contents of a file, or nothing when it cannot be read.
std::string ReadFileBytes(const std::string& path);

}  // namespace inkveil::test
