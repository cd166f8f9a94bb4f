// The layout of a zip archive as its own records give it: the central directory and, for every
// entry, its local header. The zip library is opened without its strict consistency mode (which
// refuses what Word writes: local headers with other times than the central directory, a few
// stray bytes after the end record); what matters for reading and copying the entries is
// checked here instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace inkveil::platform {
class DocumentFile;
}

namespace inkveil::engine {

// The signatures that open the archive's records, read here and written by the zip writer.
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;

struct ZipEntryLayout {
    std::string Name;
    std::uint64_t HeaderOffset = 0;  // the local header
    std::uint64_t DataOffset = 0;    // the stored bytes, after the local header
    std::uint64_t PackedSize = 0;
    // What the central directory says of the entry, for reading it and writing it again.
    std::uint64_t Size = 0;
    std::uint32_t Crc = 0;
    std::uint16_t Flags = 0, Method = 0;
    std::uint16_t DosTime = 0, DosDate = 0;
    std::uint16_t VersionMadeBy = 0, VersionNeeded = 0, InternalAttributes = 0;
    std::uint32_t ExternalAttributes = 0;
    std::string Extra;  // the central record's extra fields without the zip64 one
    std::string Comment;
};

// The entries in central directory order, after checking that every local header is where
// the central directory says, names the same entry with the same method, flags, checksum and
// sizes, that no two entries share a name and that the stored bytes of no entry overlap
// another's or the central directory. The description of the first fault otherwise.
struct ZipLayout {
    std::vector<ZipEntryLayout> Entries;
    std::string Fault;            // empty when the archive is consistent
    bool TooManyEntries = false;  // more than the bound: not read further
};

// What the archive reads of the opened document: a file of up to kHeldFileBytes is read in one
// go and held, so that its records and parts cost no read each (a hundred of them in a document
// with a hundred sections); a larger one is read where needed. Never beyond the size at open:
// what another program appends is none of the archive's.
inline constexpr std::uint64_t kHeldFileBytes = 4ull << 20;

class ArchiveFile {
  public:
    // The file must outlive this.
    explicit ArchiveFile(const platform::DocumentFile& file);
    std::uint64_t Size() const { return size_; }
    // size bytes at offset into data; false when the file does not hold them or fails to read.
    bool ReadAt(std::uint64_t offset, char* data, std::size_t size) const;
    // The held bytes from offset on, when the file is held and holds size bytes there; null
    // otherwise (read them with ReadAt).
    const char* Held(std::uint64_t offset, std::uint64_t size) const;

  private:
    const platform::DocumentFile& file_;
    std::uint64_t size_ = 0;
    std::string held_;
    bool isHeld_ = false;
};

ZipLayout ReadZipLayout(const ArchiveFile& file, std::uint64_t maxEntries);

}  // namespace inkveil::engine
