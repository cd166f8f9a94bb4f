// The zip archive a document is read from. Opening classifies what is not a readable .docx
// package (missing, empty, legacy or encrypted compound file, no zip, damaged zip) with its own
// description; reading a part refuses sizes and compression ratios of a zip bomb.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/package/part_name.h"
#include "engine/package/zip_layout.h"

struct libdeflate_decompressor;

namespace inkveil::platform {
class DocumentFile;
}

namespace inkveil::engine {

// Bounds on what one part may inflate to, and on what the parts read from one document may
// inflate to together: the largest main part of the corpora the engine is measured on holds
// 7.2 MB, and a thousand pages of dense text make about 20 MB.
inline constexpr std::uint64_t kMaxPartBytes = 64ull << 20;
inline constexpr std::uint64_t kMaxDocumentBytes = 128ull << 20;
inline constexpr std::uint64_t kRatioCheckFloor = 4ull << 20;
inline constexpr std::uint64_t kMaxCompressionRatio = 300;
inline constexpr std::uint64_t kMaxEntries = 100000;
inline constexpr std::uint64_t kKeptStoredFloor = 256 << 10;

// The memory of a large part's bytes that are no longer needed, kept on this thread for the next
// large part read (one block, of at most kMaxSpareBytes): a batch of large documents then does
// not take fresh pages from the system, each zeroed on first touch, for every one of them.
inline constexpr std::size_t kMaxSpareBytes = 80 << 20;
void KeepSpareMemory(std::string&& bytes);

// The archive is read through its own records (a zip library converts every entry's time with
// the C library's time-zone functions, which take one lock for the whole process). Entries are
// stored, deflated or (as some writers make them) bzip2-compressed.
class ZipArchive {
  public:
    // Reads the opened file, which must outlive the archive.
    static std::unique_ptr<ZipArchive> Open(const platform::DocumentFile& file);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    std::size_t EntryCount() const { return entries_.size(); }
    const std::string& EntryName(std::size_t index) const { return entries_[index].Name; }
    // What the central directory says of the entry.
    const ZipEntryLayout& Entry(std::size_t index) const { return entries_[index]; }
    // Case-insensitive, as part names compare.
    std::optional<std::size_t> Find(std::string_view name) const;
    // The inflated bytes of an entry; throws EngineError for a zip bomb, for more
    // than kMaxDocumentBytes read from the archive in all, or damaged data. (An archive with an
    // encrypted entry does not open.)
    std::string Read(std::size_t index) const;
    // The inflated bytes of an entry read before, again, into bytes (whose memory is used when
    // it suffices for the entry and extra bytes more); not counted again against
    // kMaxDocumentBytes. Throws as Read does.
    void ReadAgain(std::size_t index, std::string& bytes, std::size_t extra) const;
    // Hands the entry's stored (compressed) bytes to write in pieces of bounded size; false
    // when the file no longer holds them.
    bool CopyStored(std::size_t index,
                    const std::function<void(const char* data, std::size_t size)>& write) const;
    // The entry's stored bytes into packed, with room for extra bytes more; false when the
    // file no longer holds them. Those of the last deflated entry of at least kKeptStoredFloor
    // bytes read from a file not held whole are kept from its read and handed over (once):
    // that part is the one a save may splice (see SpliceDeflateStream), and its stored bytes
    // are then not read again into memory not touched yet. asRead, when given, tells whether
    // they are the very bytes the entry was inflated from when it was read (kept, or of a file
    // held whole), with the size and CRC-32 checked and its final block ending at their last
    // byte; bytes read from the file again may not be (another program may have written it).
    bool TakeStored(std::size_t index, std::string& packed, std::size_t extra,
                    bool* asRead = nullptr) const;

  private:
    ZipArchive(std::unique_ptr<ArchiveFile> file, std::vector<ZipEntryLayout> entries,
               PartHashMap<std::size_t> byName);
    void Inflate(std::size_t index, std::string& bytes, std::size_t extra) const;

    std::unique_ptr<ArchiveFile> file_;
    std::vector<ZipEntryLayout> entries_;
    mutable std::uint64_t inflated_ = 0;                       // by Read, against kMaxDocumentBytes
    PartHashMap<std::size_t> byName_;                          // entry indexes
    mutable libdeflate_decompressor* decompressor_ = nullptr;  // made on the first inflate
    mutable std::string keptStored_;                           // see TakeStored
    mutable std::optional<std::size_t> keptIndex_;
    // The deflated entries read whose stream ended at the last of their stored bytes.
    mutable std::vector<bool> inflatedWhole_;
};

}  // namespace inkveil::engine
