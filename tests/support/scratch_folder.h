// A fresh folder of one test's own under the system's temporary folder, removed with everything
// in it when the object goes: read-only files and folders (and, on Windows, hidden and system
// ones) too.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace inkveil::testing {

class ScratchFolder {
  public:
    // label goes into the folder's name ("inkveil-LABEL-..."), so that a folder left behind by a
    // test that was killed tells whose it is.
    explicit ScratchFolder(std::string_view label = "test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder, or relative inside it ("/" or "\" between its parts), as UTF-8 text with the
    // system's separators, without a trailing one. relative is joined as it is, without being
    // converted: wildcards, overlong names and bytes of another code page stay what they are.
    std::string Path(std::string_view relative = {}) const;
    // The same as a path.
    std::filesystem::path operator/(std::string_view relative) const;
    const std::filesystem::path& Root() const { return root_; }

    // Writes a file, and the folders above it, and returns its Path().
    std::string Write(std::string_view relative, std::string_view bytes = "x") const;
    // Makes a folder, and those above it, and returns its Path().
    std::string MakeFolder(std::string_view relative) const;

  private:
    std::filesystem::path root_;
    std::string rootText_;
};

// The whole content of a file; a path given as text is UTF-8. A file that cannot be opened (on
// Windows, one held without sharing) is not an empty one: std::runtime_error.
std::string ReadFile(const std::string& path);
std::string ReadFile(const std::filesystem::path& path);
// The same, or nothing when there is no such file (or it cannot be opened): for checks that
// accept a missing file as an empty one.
std::string ReadFileIfAny(const std::string& path);
std::string ReadFileIfAny(const std::filesystem::path& path);
// Writes a file, and the folders above it, replacing what it held.
void WriteFile(const std::string& path, std::string_view bytes);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace inkveil::testing
