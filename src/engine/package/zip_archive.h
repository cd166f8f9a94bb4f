// The zip archive a document is read from. Opening classifies what is not a readable .docx
// package (missing, empty, legacy or encrypted compound file, no zip, damaged zip) with its own
// description; reading a part refuses sizes and compression ratios of a zip bomb.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct zip;

namespace inkveil::platform {
class DocumentFile;
}

namespace inkveil::engine {

// Bounds on what one part may inflate to.
inline constexpr std::uint64_t kMaxPartBytes = 256ull << 20;
inline constexpr std::uint64_t kRatioCheckFloor = 4ull << 20;
inline constexpr std::uint64_t kMaxCompressionRatio = 300;
inline constexpr std::uint64_t kMaxEntries = 100000;

class ZipArchive {
  public:
    // Reads the opened file, which must outlive the archive.
    static std::unique_ptr<ZipArchive> Open(const platform::DocumentFile& file);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    std::size_t EntryCount() const { return names_.size(); }
    const std::string& EntryName(std::size_t index) const { return names_[index]; }
    // Case-insensitive, as part names compare.
    std::optional<std::size_t> Find(std::string_view name) const;
    // The inflated bytes of an entry; throws word::AutomationError for a zip bomb or
    // damaged data. (An archive with an encrypted entry does not open.)
    std::string Read(std::size_t index) const;

    zip* Handle() const { return archive_; }

  private:
    explicit ZipArchive(zip* archive);
    zip* archive_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::size_t> byLowerName_;
};

}  // namespace inkveil::engine
