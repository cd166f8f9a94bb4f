/*
 * Reads the structure of a zip archive and checks that its records agree before any entry is
 * inflated. ReadZipLayout finds the end record in the tail of the file, parses the central
 * directory it points to, compares each entry with its local header and finally refuses entries
 * whose data overlap. The order matters: an entry's DataOffset is known only after its local
 * header is checked, and the overlap test needs it. Bytes come through ArchiveFile, which serves a
 * small file from memory and a larger one by reads at an offset. The first problem found stops the
 * work and is reported as text in Fault.
 */
#include "engine/package/zip_layout.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "platform/document_file.h"

namespace inkveil::engine {
namespace {

// The record sizes here are those of the fixed parts; names, extra fields and comments of variable
// length follow them.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
// The end record with the longest comment, and some stray bytes after it.
constexpr std::size_t kTailWindow = kEndSize + 0xFFFF + 1024;
constexpr std::uint16_t kFlagEncrypted = 1u << 0;
constexpr std::uint16_t kFlagDataDescriptor = 1u << 3;

// Little-endian number of the given width, built from its last byte down: the bytes 34 12 give
// 0x1234. There is no bounds check, so the caller must have made sure that at + bytes lies within
// b.
std::uint64_t Le(std::string_view b, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// The opened document, as big as it was when it was opened.
class File {
  public:
    explicit File(const ArchiveFile& file) : file_(file) {}
    bool Ok() const { return true; }
    std::uint64_t Size() const { return file_.Size(); }
    // count bytes at offset, or nothing when the file does not hold them all.
    std::optional<std::string> Read(std::uint64_t offset, std::uint64_t count) {
        // Written as a subtraction because offset and count can be any 64-bit values from a zip64
        // record, and their sum could wrap round to a small number.
        if (offset > Size() || count > Size() - offset)
            return std::nullopt;
        if (const char* held = file_.Held(offset, count))
            return std::string(held, static_cast<std::size_t>(count));
        std::string bytes(static_cast<std::size_t>(count), '\0');
        if (!file_.ReadAt(offset, bytes.data(), bytes.size()))
            return std::nullopt;
        return bytes;
    }

    // The same bytes without a copy where the file is held: in view, else read into buffer.
    bool View(std::uint64_t offset, std::uint64_t count, std::string& buffer,
              std::string_view& view) {
        if (offset > Size() || count > Size() - offset)
            return false;
        // The view points either into the held file or into buffer, so the caller must keep buffer
        // alive and unchanged for as long as it uses the view.
        if (const char* held = file_.Held(offset, count)) {
            view = std::string_view(held, static_cast<std::size_t>(count));
            return true;
        }
        buffer.resize(static_cast<std::size_t>(count));
        if (!file_.ReadAt(offset, buffer.data(), buffer.size()))
            return false;
        view = buffer;
        return true;
    }

  private:
    const ArchiveFile& file_;
};

struct CentralDirectory {
    std::uint64_t Offset = 0, Size = 0, Count = 0;
    std::uint64_t End = 0;  // where the records after it start
};

// The end of central directory record: the last one in the tail whose comment fits before the
// end of the file, with its zip64 record where one is used.
std::optional<CentralDirectory> FindCentralDirectory(File& file, std::string& fault) {
    // The window is 22 + 65535 + 1024 = 66581 bytes: in a file of 100000 bytes the search covers
    // offsets from 33419 on, and a smaller file than the window is searched whole.
    const std::uint64_t tailStart = file.Size() > kTailWindow ? file.Size() - kTailWindow : 0;
    const auto tail = file.Read(tailStart, file.Size() - tailStart);
    if (!tail || tail->size() < kEndSize) {
        fault = "找不到 ZIP 目录，文件可能被截断";
        return std::nullopt;
    }
    // Starts one past the last place where a whole end record fits; the decrement in the condition
    // brings it there first and lets the unsigned index stop after 0.
    for (std::size_t at = tail->size() - kEndSize + 1; at-- > 0;) {
        if (Le(*tail, at, 4) != kEndSignature)
            continue;
        // The signature may occur by chance in other data, so a candidate whose comment would run
        // past the end is skipped. Bytes left over after the comment are accepted. The first
        // candidate to pass decides: a fault found below ends the search without trying an earlier
        // one.
        if (at + kEndSize + Le(*tail, at + 20, 2) > tail->size())
            continue;
        CentralDirectory directory;
        directory.Count = Le(*tail, at + 10, 2);
        directory.Size = Le(*tail, at + 12, 4);
        directory.Offset = Le(*tail, at + 16, 4);
        directory.End = tailStart + at;
        // A field filled with ones says that its real value did not fit and stands in the zip64
        // record.
        const bool zip64 = directory.Count == 0xFFFF || directory.Size == 0xFFFFFFFF ||
                           directory.Offset == 0xFFFFFFFF;
        if (zip64) {
            // The locator lies directly before the end record and gives the absolute offset of the
            // zip64 record.
            const auto locator =
                directory.End >= kZip64LocatorSize
                    ? file.Read(directory.End - kZip64LocatorSize, kZip64LocatorSize)
                    : std::nullopt;
            if (!locator || Le(*locator, 0, 4) != kZip64LocatorSignature) {
                fault = "ZIP64 目录记录缺失";
                return std::nullopt;
            }
            const std::uint64_t recordAt = Le(*locator, 8, 8);
            const auto record = file.Read(recordAt, kZip64EndSize);
            if (!record || Le(*record, 0, 4) != kZip64EndSignature) {
                fault = "ZIP64 目录记录损坏";
                return std::nullopt;
            }
            directory.Count = Le(*record, 32, 8);
            directory.Size = Le(*record, 40, 8);
            directory.Offset = Le(*record, 48, 8);
            // With zip64 the directory is followed by this record and not by the end record, so
            // the check below must measure up to here.
            directory.End = recordAt;
        }
        // The directory must end exactly where the next record starts: offset 900 and size 100
        // need an end at 1000. The first comparison keeps the subtraction from wrapping. Extra
        // bytes put before the archive without adjusting its offsets also fail here.
        if (directory.Offset > directory.End ||
            directory.Size != directory.End - directory.Offset) {
            fault = "ZIP 目录的位置与大小不一致";
            return std::nullopt;
        }
        return directory;
    }
    fault = "找不到 ZIP 目录，文件可能被截断";
    return std::nullopt;
}

// The values the central directory gives for one entry.
struct CentralEntry {
    ZipEntryLayout Layout;
};

// The extra fields without the zip64 one, whose values the entry's own fields then hold.
std::string WithoutZip64Extra(const std::string& extra) {
    // Each extra field is a 2-byte id, a 2-byte length and that many bytes of data, so a zip64
    // field with one 8-byte value drops 12 bytes. A last field that claims more than is left ends
    // the copy and is not kept.
    std::string kept;
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const auto length = static_cast<std::size_t>(Le(extra, at + 2, 2));
        if (at + 4 + length > extra.size())
            break;
        if (Le(extra, at, 2) != 0x0001)
            kept += extra.substr(at, 4 + length);
        at += 4 + length;
    }
    return kept;
}

// Where the zip64 extra field holds the values the fixed fields mark 0xFFFFFFFF.
void ApplyZip64Extra(const std::string& extra, std::uint64_t* values[], bool marked[], int count) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const auto id = Le(extra, at, 2);
        const auto length = static_cast<std::size_t>(Le(extra, at + 2, 2));
        if (at + 4 + length > extra.size())
            return;
        if (id == 0x0001) {
            std::size_t field = at + 4;
            for (int i = 0; i < count; ++i) {
                // The field holds values only for the marked entries, packed in the order of the
                // array. If only the packed size and header offset are marked, its first 8 bytes
                // are the packed size and the next 8 the offset. A value that does not fit in the
                // field leaves its target at 0xFFFFFFFF.
                if (!marked[i])
                    continue;
                if (field + 8 > at + 4 + length)
                    return;
                *values[i] = Le(extra, field, 8);
                field += 8;
            }
            return;
        }
        at += 4 + length;
    }
}

bool ReadCentralEntries(const std::string& records, std::uint64_t count,
                        std::vector<CentralEntry>& entries, std::string& fault) {
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // The count comes from the file and may claim more records than there are, so the room for
        // each fixed part is checked before its fields are read.
        if (at + kCentralSize > records.size() || Le(records, at, 4) != kCentralSignature) {
            fault = "ZIP 目录记录损坏";
            return false;
        }
        CentralEntry entry;
        entry.Layout.Flags = static_cast<std::uint16_t>(Le(records, at + 8, 2));
        entry.Layout.Method = static_cast<std::uint16_t>(Le(records, at + 10, 2));
        entry.Layout.Crc = static_cast<std::uint32_t>(Le(records, at + 16, 4));
        entry.Layout.PackedSize = Le(records, at + 20, 4);
        entry.Layout.Size = Le(records, at + 24, 4);
        const auto nameLength = static_cast<std::size_t>(Le(records, at + 28, 2));
        const auto extraLength = static_cast<std::size_t>(Le(records, at + 30, 2));
        const auto commentLength = static_cast<std::size_t>(Le(records, at + 32, 2));
        entry.Layout.HeaderOffset = Le(records, at + 42, 4);
        const std::size_t next = at + kCentralSize + nameLength + extraLength + commentLength;
        if (next > records.size()) {
            fault = "ZIP 目录记录损坏";
            return false;
        }
        entry.Layout.Name = records.substr(at + kCentralSize, nameLength);
        // The order is the one in which the zip64 field stores its values; marked below must
        // follow the same order.
        std::uint64_t* values[] = {&entry.Layout.Size, &entry.Layout.PackedSize,
                                   &entry.Layout.HeaderOffset};
        bool marked[] = {entry.Layout.Size == 0xFFFFFFFF, entry.Layout.PackedSize == 0xFFFFFFFF,
                         entry.Layout.HeaderOffset == 0xFFFFFFFF};
        const std::string extra = records.substr(at + kCentralSize + nameLength, extraLength);
        ApplyZip64Extra(extra, values, marked, 3);
        entry.Layout.VersionMadeBy = static_cast<std::uint16_t>(Le(records, at + 4, 2));
        entry.Layout.VersionNeeded = static_cast<std::uint16_t>(Le(records, at + 6, 2));
        entry.Layout.DosTime = static_cast<std::uint16_t>(Le(records, at + 12, 2));
        entry.Layout.DosDate = static_cast<std::uint16_t>(Le(records, at + 14, 2));
        entry.Layout.InternalAttributes = static_cast<std::uint16_t>(Le(records, at + 36, 2));
        entry.Layout.ExternalAttributes = static_cast<std::uint32_t>(Le(records, at + 38, 4));
        entry.Layout.Extra = WithoutZip64Extra(extra);
        entry.Layout.Comment =
            records.substr(at + kCentralSize + nameLength + extraLength, commentLength);
        entries.push_back(std::move(entry));
        at = next;
    }
    return true;
}

// The local header agrees with the central directory on what reading the entry relies on;
// its times and extra fields may differ (Word writes other times there).
bool CheckLocalHeader(File& file, CentralEntry& entry, std::uint64_t directoryOffset,
                      std::string& fault) {
    const auto fail = [&](const char* what) {
        fault = "条目“" + entry.Layout.Name + "”" + what;
        return false;
    };
    std::string buffer;
    std::string_view header;
    // View goes first: it proves that the header lies within the file, so the addition after it
    // cannot wrap.
    if (!file.View(entry.Layout.HeaderOffset, kLocalSize, buffer, header) ||
        entry.Layout.HeaderOffset + kLocalSize > directoryOffset ||
        Le(header, 0, 4) != kLocalSignature) {
        return fail("的本地文件头缺失");
    }
    const auto flags = static_cast<std::uint16_t>(Le(header, 6, 2));
    const auto method = Le(header, 8, 2);
    const std::uint64_t crc = Le(header, 14, 4);
    const std::uint64_t packed = Le(header, 18, 4);
    const std::uint64_t size = Le(header, 22, 4);
    const auto nameLength = Le(header, 26, 2);
    const auto extraLength = Le(header, 28, 2);
    std::string nameBuffer;
    std::string_view name;
    if (!file.View(entry.Layout.HeaderOffset + kLocalSize, nameLength, nameBuffer, name) ||
        name != entry.Layout.Name) {
        return fail("的本地文件头与目录中的名称不同");
    }
    // Of the flags only the encryption bit has to agree; others, such as the data descriptor bit,
    // may differ between the two headers.
    if (method != entry.Layout.Method ||
        (flags & kFlagEncrypted) != (entry.Layout.Flags & kFlagEncrypted)) {
        return fail("的本地文件头与目录中的压缩方式不同");
    }
    // With a data descriptor the local header may leave the checksum and sizes zero.
    const bool deferred = (flags & kFlagDataDescriptor) && crc == 0 && packed == 0 && size == 0;
    const auto agrees = [](std::uint64_t local, std::uint64_t central) {
        return local == central || local == 0xFFFFFFFF;  // 0xFFFFFFFF: in the zip64 extra field
    };
    // The central values are the ones kept; the local ones only have to not contradict them. A
    // central size of 5000000000 passes against a local 0xFFFFFFFF, and a deferred header passes
    // with its three zeros.
    if (!deferred && (crc != entry.Layout.Crc || !agrees(packed, entry.Layout.PackedSize) ||
                      !agrees(size, entry.Layout.Size))) {
        return fail("的本地文件头与目录中的校验值或大小不同");
    }
    // Uses the lengths from the local header, since its extra field may be longer or shorter than
    // the central one. A header at 1000 with a 17-byte name and no extra field puts the data at
    // 1000 + 30 + 17 = 1047.
    entry.Layout.DataOffset = entry.Layout.HeaderOffset + kLocalSize + nameLength + extraLength;
    // Data must end before the directory starts. Testing the offset first keeps the subtraction
    // from wrapping when the packed size is compared with the space left.
    if (entry.Layout.DataOffset > directoryOffset ||
        entry.Layout.PackedSize > directoryOffset - entry.Layout.DataOffset) {
        return fail("的数据超出了压缩包");
    }
    return true;
}

}  // namespace

ArchiveFile::ArchiveFile(const platform::DocumentFile& file) : file_(file), size_(file.Size()) {
    if (size_ > kHeldFileBytes)
        return;
    // isHeld_ must still be false while ReadAt runs here, or it would copy held_ onto itself
    // instead of reading the file. Once held, all reads are answered from this one copy, so later
    // changes to the file on disk do not show.
    held_.resize(static_cast<std::size_t>(size_));
    // A file that cannot be read in one go is read where needed, and fails there.
    isHeld_ = ReadAt(0, held_.data(), held_.size());
    if (!isHeld_)
        held_ = std::string();
}

// All or nothing: a range beyond the size at open, a short read and a FileError all give false,
// and the contents of data are then not to be used.
bool ArchiveFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) const {
    if (offset > size_ || size > size_ - offset)
        return false;
    if (isHeld_) {
        std::copy_n(held_.data() + offset, size, data);
        return true;
    }
    try {
        return file_.ReadAt(offset, data, size) == size;
    } catch (const platform::FileError&) {
        return false;
    }
}

// Null means that the caller must use ReadAt instead, either because the file is not held or
// because the range is outside it. The pointer is into this object's buffer and is valid only
// while the object lives.
const char* ArchiveFile::Held(std::uint64_t offset, std::uint64_t size) const {
    if (!isHeld_ || offset > size_ || size > size_ - offset)
        return nullptr;
    return held_.data() + offset;
}

// Entries are handed over only after every check has passed, so a caller must look at
// TooManyEntries and Fault before using them. Too many entries sets its own flag and leaves Fault
// empty.
ZipLayout ReadZipLayout(const ArchiveFile& document, std::uint64_t maxEntries) {
    ZipLayout layout;
    File file(document);
    if (!file.Ok()) {
        layout.Fault = "无法读取文件";
        return layout;
    }
    const auto directory = FindCentralDirectory(file, layout.Fault);
    if (!directory)
        return layout;
    // Tested on the declared count, before the directory is read into memory and parsed.
    if (directory->Count > maxEntries) {
        layout.TooManyEntries = true;
        return layout;
    }
    const auto records = file.Read(directory->Offset, directory->Size);
    std::vector<CentralEntry> entries;
    if (!records) {
        layout.Fault = "ZIP 目录超出了文件";
        return layout;
    }
    if (!ReadCentralEntries(*records, directory->Count, entries, layout.Fault))
        return layout;

    std::unordered_set<std::string_view> names;  // into entries, which stay where they are
    names.reserve(entries.size());
    for (CentralEntry& entry : entries) {
        // Compares names byte for byte; names that differ only in case pass here and are refused
        // in ZipArchive::Open.
        if (!names.insert(entry.Layout.Name).second) {
            layout.Fault = "条目“" + entry.Layout.Name + "”出现了两次";
            return layout;
        }
        if (!CheckLocalHeader(file, entry, directory->Offset, layout.Fault))
            return layout;
    }
    std::vector<const CentralEntry*> byOffset;
    for (const CentralEntry& entry : entries)
        byOffset.push_back(&entry);
    // Once sorted by header offset, comparing neighbours is enough: if each entry ends before the
    // next begins, no two can overlap. Data from 1047 with 500 packed bytes ends at 1547, so a
    // next header at 1540 is refused. Gaps are allowed, as a data descriptor may follow the data.
    // Overlapping entries could make a small file inflate the same bytes many times over.
    std::sort(byOffset.begin(), byOffset.end(), [](const CentralEntry* a, const CentralEntry* b) {
        return a->Layout.HeaderOffset < b->Layout.HeaderOffset;
    });
    for (std::size_t i = 1; i < byOffset.size(); ++i) {
        const ZipEntryLayout& before = byOffset[i - 1]->Layout;
        if (before.DataOffset + before.PackedSize > byOffset[i]->Layout.HeaderOffset) {
            layout.Fault =
                "条目“" + before.Name + "”与“" + byOffset[i]->Layout.Name + "”的数据重叠";
            return layout;
        }
    }
    // Moving the names out leaves the views in names and the pointers in byOffset without their
    // contents, so this must stay after the last use of both.
    for (CentralEntry& entry : entries)
        layout.Entries.push_back(std::move(entry.Layout));
    return layout;
}

}  // namespace inkveil::engine
