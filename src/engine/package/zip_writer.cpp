#include "engine/package/zip_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>

#include "engine/engine_error.h"
#include "engine/package/error_text.h"
#include "engine/package/quick_deflate.h"
#include "engine/package/zip_layout.h"
#include "platform/document_file.h"
#include "platform/local_time.h"

namespace inkveil::engine {
namespace {

// New parts are deflated here in one go. Those of up to kQuickBelowBytes (headers, footers,
// relationships, a short main part) by QuickDeflate: a compressor's fixed cost per call (about
// 6 µs, its hash table cleared and its Huffman codes built) is half the time of a 3 KB header,
// which QuickDeflate deflates in about 60% of the time, a fifth larger. Larger parts by
// libdeflate at its fastest level: a document's parts are mostly small, and a higher one makes
// them only about 2% smaller for a fifth more time. One QuickDeflater for the package: the
// headers of a document, much alike, are each written from the matches of one before.
constexpr std::size_t kQuickBelowBytes = 16 << 10;
constexpr int kCompressionLevel = 1;
static_assert(kQuickBelowBytes <= kQuickDeflateMaxBytes);

constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
// What a copied entry keeps of its flags: the deflate options and the UTF-8 name. Its sizes
// and checksum go into the local header, so it needs no data descriptor.
constexpr std::uint16_t kKeptFlags = 0x0006 | 0x0800;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint64_t kMax32 = 0xFFFFFFFF;
constexpr std::size_t kBufferBytes = 1 << 20;

[[noreturn]] void FailSaving(const std::string& what) {
    throw EngineError("保存文档失败（" + what + "），原文件未改动。");
}

// One compressor for the archive, made when a part first needs it: most documents' new parts
// are small enough for QuickDeflate, and need none.
class Compressor {
  public:
    Compressor() = default;
    ~Compressor() {
        if (compressor_ != nullptr)
            libdeflate_free_compressor(compressor_);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // The raw deflate stream of bytes, in a buffer of the worst case's size of which only
    // what the stream fills is ever touched; its size in packedSize.
    std::unique_ptr<char[]> Deflate(const std::string& bytes, std::size_t& packedSize) {
        if (compressor_ == nullptr)
            compressor_ = libdeflate_alloc_compressor(kCompressionLevel);
        if (compressor_ == nullptr)
            FailSaving("内存不足");
        const std::size_t bound = libdeflate_deflate_compress_bound(compressor_, bytes.size());
        auto packed = std::make_unique_for_overwrite<char[]>(bound);
        packedSize = libdeflate_deflate_compress(compressor_, bytes.data(), bytes.size(),
                                                 packed.get(), bound);
        return packed;
    }

  private:
    libdeflate_compressor* compressor_ = nullptr;
};

// The archive's bytes, gathered in a buffer of bounded size and written in large pieces.
class Output {
  public:
    explicit Output(platform::ReplacementFile& file) : file_(file) {
        buffer_.reserve(kBufferBytes);
    }

    std::uint64_t Position() const { return position_; }

    void Bytes(const char* data, std::size_t size) {
        if (buffer_.size() + size > kBufferBytes)
            Flush();
        if (size >= kBufferBytes) {
            file_.WriteAt(written_, data, size);
            written_ += size;
        } else {
            buffer_.insert(buffer_.end(), data, data + size);
        }
        position_ += size;
    }
    void Bytes(const std::string& bytes) { Bytes(bytes.data(), bytes.size()); }
    void Le(std::uint64_t value, int bytes) {
        char out[8];
        for (int i = 0; i < bytes; ++i)
            out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        Bytes(out, static_cast<std::size_t>(bytes));
    }

    void Close() { Flush(); }

  private:
    // The file's own failures say what went wrong in words for the user already.
    void Flush() {
        if (!buffer_.empty()) {
            file_.WriteAt(written_, buffer_.data(), buffer_.size());
            written_ += buffer_.size();
        }
        buffer_.clear();
    }

    platform::ReplacementFile& file_;
    std::uint64_t written_ = 0;  // what has reached the file
    std::vector<char> buffer_;
    std::uint64_t position_ = 0;
};

// One entry as it goes into the central directory.
struct Written {
    std::string Name;
    std::uint64_t Offset = 0, PackedSize = 0, Size = 0;
    std::uint32_t Crc = 0;
    std::uint16_t Flags = 0, Method = 0, DosTime = 0, DosDate = 0;
    std::uint16_t VersionMadeBy = 20, VersionNeeded = 20, InternalAttributes = 0;
    std::uint32_t ExternalAttributes = 0;
    std::string Extra, Comment;
};

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2)
                return false;
        }
        i += length;
    }
    return true;
}

// The zip64 extra field with those of the values that do not fit their 32-bit fields.
std::string Zip64Extra(std::initializer_list<std::uint64_t> values) {
    std::string data;
    for (std::uint64_t value : values) {
        if (value < kMax32)
            continue;
        for (int i = 0; i < 8; ++i)
            data += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    if (data.empty())
        return data;
    std::string field{'\x01', '\x00', static_cast<char>(data.size()), '\x00'};
    return field + data;
}

std::uint64_t Fit32(std::uint64_t value) {
    return std::min(value, kMax32);
}

std::uint16_t VersionNeeded(const Written& entry, bool zip64) {
    if (zip64)
        return 45;
    if (entry.Method == kMethodStored || entry.Method == kMethodDeflated)
        return std::min<std::uint16_t>(entry.VersionNeeded, 20);
    return entry.VersionNeeded;
}

void LocalHeader(Output& out, Written& entry) {
    entry.Offset = out.Position();
    // A local header's zip64 field holds both sizes, and no offset.
    const bool large = entry.Size >= kMax32 || entry.PackedSize >= kMax32;
    std::string extra;
    if (large) {
        extra = std::string{'\x01', '\x00', '\x10', '\x00'};
        for (std::uint64_t value : {entry.Size, entry.PackedSize}) {
            for (int i = 0; i < 8; ++i)
                extra += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    }
    out.Le(kLocalSignature, 4);
    out.Le(VersionNeeded(entry, large), 2);
    out.Le(entry.Flags, 2);
    out.Le(entry.Method, 2);
    out.Le(entry.DosTime, 2);
    out.Le(entry.DosDate, 2);
    out.Le(entry.Crc, 4);
    out.Le(large ? kMax32 : entry.PackedSize, 4);
    out.Le(large ? kMax32 : entry.Size, 4);
    out.Le(entry.Name.size(), 2);
    out.Le(extra.size(), 2);
    out.Bytes(entry.Name);
    out.Bytes(extra);
}

void CentralRecord(Output& out, const Written& entry) {
    const std::string zip64 = Zip64Extra({entry.Size, entry.PackedSize, entry.Offset});
    const std::string extra = zip64 + entry.Extra;
    out.Le(kCentralSignature, 4);
    out.Le(entry.VersionMadeBy, 2);
    out.Le(VersionNeeded(entry, !zip64.empty()), 2);
    out.Le(entry.Flags, 2);
    out.Le(entry.Method, 2);
    out.Le(entry.DosTime, 2);
    out.Le(entry.DosDate, 2);
    out.Le(entry.Crc, 4);
    out.Le(Fit32(entry.PackedSize), 4);
    out.Le(Fit32(entry.Size), 4);
    out.Le(entry.Name.size(), 2);
    out.Le(std::min<std::size_t>(extra.size(), 0xFFFF), 2);
    out.Le(entry.Comment.size(), 2);
    out.Le(0, 2);  // disk number
    out.Le(entry.InternalAttributes, 2);
    out.Le(entry.ExternalAttributes, 4);
    out.Le(Fit32(entry.Offset), 4);
    out.Bytes(entry.Name);
    out.Bytes(extra.substr(0, 0xFFFF));
    out.Bytes(entry.Comment);
}

void EndRecords(Output& out, std::uint64_t count, std::uint64_t directoryOffset) {
    const std::uint64_t directorySize = out.Position() - directoryOffset;
    if (count >= 0xFFFF || directoryOffset >= kMax32 || directorySize >= kMax32) {
        const std::uint64_t recordOffset = out.Position();
        out.Le(kZip64EndSignature, 4);
        out.Le(44, 8);  // the size of the rest of the record
        out.Le(45, 2);
        out.Le(45, 2);
        out.Le(0, 4);
        out.Le(0, 4);
        out.Le(count, 8);
        out.Le(count, 8);
        out.Le(directorySize, 8);
        out.Le(directoryOffset, 8);
        out.Le(kZip64LocatorSignature, 4);
        out.Le(0, 4);
        out.Le(recordOffset, 8);
        out.Le(1, 4);
    }
    out.Le(kEndSignature, 4);
    out.Le(0, 2);
    out.Le(0, 2);
    out.Le(std::min<std::uint64_t>(count, 0xFFFF), 2);
    out.Le(std::min<std::uint64_t>(count, 0xFFFF), 2);
    out.Le(Fit32(directorySize), 4);
    out.Le(Fit32(directoryOffset), 4);
    out.Le(0, 2);
}

// Incompressible (or a failed compression, size 0 for non-empty bytes): written as it is.
bool Stored(const std::string& bytes, std::size_t packedSize) {
    return packedSize == 0 || packedSize >= bytes.size();
}

// The time new entries carry, in the DOS form of local time: converted once for the archive.
void DosNow(std::uint16_t& time, std::uint16_t& date) {
    const std::tm local = platform::LocalTime(std::time(nullptr));
    const int year = std::max(local.tm_year + 1900, 1980);
    date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) |
                                      local.tm_mday);
    time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                      (local.tm_sec / 2));
}

}  // namespace

std::optional<SplicedStream> DeflateSmallPart(const std::string& bytes, QuickDeflater& deflater) {
    if (bytes.size() > kQuickBelowBytes)
        return std::nullopt;
    SplicedStream stream;
    stream.Packed = deflater.Deflate(bytes);
    if (Stored(bytes, stream.Packed.size()))
        return std::nullopt;
    stream.Packed.shrink_to_fit();  // held until the save, beside thousands of others
    stream.Size = bytes.size();
    stream.Crc = static_cast<std::uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size()));
    return stream;
}

void WriteZipArchive(platform::ReplacementFile& file, const ZipArchive& source,
                     const std::vector<OutputEntry>& entries, QuickDeflater& quickDeflater) {
    Compressor compressor;
    Output out(file);
    std::uint16_t nowTime = 0, nowDate = 0;
    bool haveNow = false;
    std::vector<Written> written;
    written.reserve(entries.size());
    for (const OutputEntry& entry : entries) {
        Written record;
        record.Name = entry.Name;
        if (entry.SourceIndex) {
            const ZipEntryLayout& stored = source.Entry(*entry.SourceIndex);
            record.PackedSize = stored.PackedSize;
            record.Size = stored.Size;
            record.Crc = stored.Crc;
            record.Flags = stored.Flags & kKeptFlags;
            record.Method = stored.Method;
            record.DosTime = stored.DosTime;
            record.DosDate = stored.DosDate;
            record.VersionMadeBy = stored.VersionMadeBy;
            record.VersionNeeded = stored.VersionNeeded;
            record.InternalAttributes = stored.InternalAttributes;
            record.ExternalAttributes = stored.ExternalAttributes;
            record.Extra = stored.Extra;
            record.Comment = stored.Comment;
            LocalHeader(out, record);
            const std::uint64_t start = out.Position();
            const bool copied = source.CopyStored(
                *entry.SourceIndex,
                [&](const char* data, std::size_t size) { out.Bytes(data, size); });
            if (!copied || out.Position() - start != record.PackedSize)
                FailSaving("读取部件 /" + entry.Name + " 失败");
        } else {
            if (!haveNow) {
                DosNow(nowTime, nowDate);
                haveNow = true;
            }
            if (entry.Deflated) {
                record.Method = kMethodDeflated;
                record.Size = entry.Size;
                record.PackedSize = entry.Deflated->size();
                record.Crc = entry.Crc;
                record.Flags = !IsAscii(entry.Name) && IsUtf8(entry.Name) ? kFlagUtf8 : 0;
                record.DosTime = nowTime;
                record.DosDate = nowDate;
                LocalHeader(out, record);
                out.Bytes(*entry.Deflated);
                written.push_back(std::move(record));
                continue;
            }
            const std::string& bytes = *entry.Bytes;
            std::size_t packedSize = 0;
            std::unique_ptr<char[]> packed;
            std::string quick;
            if (bytes.size() <= kQuickBelowBytes) {
                quick = quickDeflater.Deflate(bytes);
                packedSize = quick.size();
            } else {
                packed = compressor.Deflate(bytes, packedSize);
            }
            const bool store = Stored(bytes, packedSize);
            record.Method = store ? kMethodStored : kMethodDeflated;
            record.VersionNeeded = store ? 10 : 20;
            record.Size = bytes.size();
            record.PackedSize = store ? bytes.size() : packedSize;
            record.Crc =
                static_cast<std::uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size()));
            record.Flags = !IsAscii(entry.Name) && IsUtf8(entry.Name) ? kFlagUtf8 : 0;
            record.DosTime = nowTime;
            record.DosDate = nowDate;
            LocalHeader(out, record);
            if (store) {
                out.Bytes(bytes);
            } else {
                out.Bytes(packed ? packed.get() : quick.data(), packedSize);
            }
        }
        written.push_back(std::move(record));
    }
    const std::uint64_t directoryOffset = out.Position();
    for (const Written& record : written)
        CentralRecord(out, record);
    EndRecords(out, written.size(), directoryOffset);
    out.Close();
}

}  // namespace inkveil::engine
