#include "engine/package/zip_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <system_error>

#include "engine/engine_error.h"
#include "engine/package/byte_order.h"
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
    explicit Output(platform::ReplacementFile& file)
        : file_(file), buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {}

    std::uint64_t Position() const { return position_; }

    void Bytes(const char* data, std::size_t size) {
        if (used_ + size > kBufferBytes)
            Flush();
        if (size >= kBufferBytes) {
            file_.WriteAt(written_, data, size);
            written_ += size;
        } else if (size != 0) {
            std::memcpy(buffer_.get() + used_, data, size);
            used_ += size;
        }
        position_ += size;
    }
    void Bytes(std::string_view bytes) { Bytes(bytes.data(), bytes.size()); }

    void Close() { Flush(); }

  private:
    // The file's own failures say what went wrong in words for the user already.
    void Flush() {
        if (used_ != 0) {
            file_.WriteAt(written_, buffer_.get(), used_);
            written_ += used_;
        }
        used_ = 0;
    }

    platform::ReplacementFile& file_;
    std::uint64_t written_ = 0;  // what has reached the file
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;  // of buffer_
    std::uint64_t position_ = 0;
};

// A record's fixed fields, laid out in turn with their first byte lowest.
class Fields {
  public:
    template <typename Word>
    Fields& Le(std::uint64_t value) {
        StoreLittle(bytes_ + size_, static_cast<Word>(value));
        size_ += sizeof(Word);
        return *this;
    }
    std::string_view View() const { return {bytes_, size_}; }

  private:
    char bytes_[64];
    std::size_t size_ = 0;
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
    Fields extra;
    if (large)
        extra.Le<std::uint16_t>(1)
            .Le<std::uint16_t>(16)
            .Le<std::uint64_t>(entry.Size)
            .Le<std::uint64_t>(entry.PackedSize);
    Fields header;
    header.Le<std::uint32_t>(kLocalSignature)
        .Le<std::uint16_t>(VersionNeeded(entry, large))
        .Le<std::uint16_t>(entry.Flags)
        .Le<std::uint16_t>(entry.Method)
        .Le<std::uint16_t>(entry.DosTime)
        .Le<std::uint16_t>(entry.DosDate)
        .Le<std::uint32_t>(entry.Crc)
        .Le<std::uint32_t>(large ? kMax32 : entry.PackedSize)
        .Le<std::uint32_t>(large ? kMax32 : entry.Size)
        .Le<std::uint16_t>(entry.Name.size())
        .Le<std::uint16_t>(extra.View().size());
    out.Bytes(header.View());
    out.Bytes(entry.Name);
    out.Bytes(extra.View());
}

void CentralRecord(Output& out, const Written& entry) {
    // The zip64 field first, then the entry's own.
    Fields zip64;
    for (std::uint64_t value : {entry.Size, entry.PackedSize, entry.Offset}) {
        if (value >= kMax32)
            zip64.Le<std::uint64_t>(value);
    }
    const std::size_t zip64Size = zip64.View().empty() ? 0 : 4 + zip64.View().size();
    const std::size_t extraSize = std::min<std::size_t>(zip64Size + entry.Extra.size(), 0xFFFF);
    Fields header;
    header.Le<std::uint32_t>(kCentralSignature)
        .Le<std::uint16_t>(entry.VersionMadeBy)
        .Le<std::uint16_t>(VersionNeeded(entry, zip64Size != 0))
        .Le<std::uint16_t>(entry.Flags)
        .Le<std::uint16_t>(entry.Method)
        .Le<std::uint16_t>(entry.DosTime)
        .Le<std::uint16_t>(entry.DosDate)
        .Le<std::uint32_t>(entry.Crc)
        .Le<std::uint32_t>(Fit32(entry.PackedSize))
        .Le<std::uint32_t>(Fit32(entry.Size))
        .Le<std::uint16_t>(entry.Name.size())
        .Le<std::uint16_t>(extraSize)
        .Le<std::uint16_t>(entry.Comment.size())
        .Le<std::uint16_t>(0)  // disk number
        .Le<std::uint16_t>(entry.InternalAttributes)
        .Le<std::uint32_t>(entry.ExternalAttributes)
        .Le<std::uint32_t>(Fit32(entry.Offset));
    out.Bytes(header.View());
    out.Bytes(entry.Name);
    if (zip64Size != 0) {
        Fields field;
        field.Le<std::uint16_t>(1).Le<std::uint16_t>(zip64.View().size());
        out.Bytes(field.View());
        out.Bytes(zip64.View());
    }
    out.Bytes(std::string_view(entry.Extra).substr(0, extraSize - zip64Size));
    out.Bytes(entry.Comment);
}

void EndRecords(Output& out, std::uint64_t count, std::uint64_t directoryOffset) {
    const std::uint64_t directorySize = out.Position() - directoryOffset;
    if (count >= 0xFFFF || directoryOffset >= kMax32 || directorySize >= kMax32) {
        const std::uint64_t recordOffset = out.Position();
        Fields record;
        record.Le<std::uint32_t>(kZip64EndSignature)
            .Le<std::uint64_t>(44)  // the size of the rest of the record
            .Le<std::uint16_t>(45)
            .Le<std::uint16_t>(45)
            .Le<std::uint32_t>(0)
            .Le<std::uint32_t>(0)
            .Le<std::uint64_t>(count)
            .Le<std::uint64_t>(count)
            .Le<std::uint64_t>(directorySize)
            .Le<std::uint64_t>(directoryOffset);
        out.Bytes(record.View());
        Fields locator;
        locator.Le<std::uint32_t>(kZip64LocatorSignature)
            .Le<std::uint32_t>(0)
            .Le<std::uint64_t>(recordOffset)
            .Le<std::uint32_t>(1);
        out.Bytes(locator.View());
    }
    Fields end;
    end.Le<std::uint32_t>(kEndSignature)
        .Le<std::uint16_t>(0)
        .Le<std::uint16_t>(0)
        .Le<std::uint16_t>(std::min<std::uint64_t>(count, 0xFFFF))
        .Le<std::uint16_t>(std::min<std::uint64_t>(count, 0xFFFF))
        .Le<std::uint32_t>(Fit32(directorySize))
        .Le<std::uint32_t>(Fit32(directoryOffset))
        .Le<std::uint16_t>(0);
    out.Bytes(end.View());
}

// The stream of a part whose bytes recur, kept on the thread with those bytes: a batch puts the
// same picture, read once by the application, into every document, and deflating it again for
// each (a logo of 100 KB) took several times the rest of a letter's work. The stream is the one
// made again each time: the compressor keeps nothing from part to part, and a small part is
// deflated as the package's deflater deflates a part like none before it.
struct KeptStream {
    std::shared_ptr<const std::string> Bytes;
    std::string Packed;
    std::uint32_t Crc = 0;
};
thread_local KeptStream keptStream;
constexpr std::size_t kMaxKeptStreamBytes = 32 << 20;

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
    // The last small part deflated, its stream and CRC-32.
    KeptStream lastQuick;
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
            const char* stream = nullptr;
            std::unique_ptr<char[]> packed;
            const bool quick = bytes.size() <= kQuickBelowBytes;
            const auto crc = [&] {
                return static_cast<std::uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size()));
            };
            KeptStream& kept = keptStream;
            if (entry.Recurring && kept.Bytes == entry.Bytes) {
                packedSize = kept.Packed.size();
                stream = kept.Packed.data();
                record.Crc = kept.Crc;
            } else if (entry.Recurring && quick) {
                // The stream the package's deflater makes of a part like none before it, made
                // without it: its parts to write others from stay the package's own.
                kept.Bytes = entry.Bytes;
                kept.Packed = QuickDeflate(bytes);
                kept.Crc = crc();
                packedSize = kept.Packed.size();
                stream = kept.Packed.data();
                record.Crc = kept.Crc;
            } else if (quick) {
                if (!(lastQuick.Bytes != nullptr &&
                      (lastQuick.Bytes == entry.Bytes || *lastQuick.Bytes == bytes))) {
                    // Small parts written alike in a row (the relationships of headers that got
                    // the same picture) are deflated and summed once.
                    lastQuick.Packed = quickDeflater.Deflate(bytes);
                    lastQuick.Crc = crc();
                    lastQuick.Bytes = entry.Bytes;
                }
                packedSize = lastQuick.Packed.size();
                stream = lastQuick.Packed.data();
                record.Crc = lastQuick.Crc;
            } else {
                packed = compressor.Deflate(bytes, packedSize);
                stream = packed.get();
                record.Crc = crc();
                if (entry.Recurring && bytes.size() <= kMaxKeptStreamBytes) {
                    kept.Bytes = entry.Bytes;
                    kept.Packed.assign(packed.get(), packedSize);
                    kept.Crc = record.Crc;
                }
            }
            const bool store = Stored(bytes, packedSize);
            record.Method = store ? kMethodStored : kMethodDeflated;
            record.VersionNeeded = store ? 10 : 20;
            record.Size = bytes.size();
            record.PackedSize = store ? bytes.size() : packedSize;
            record.Flags = !IsAscii(entry.Name) && IsUtf8(entry.Name) ? kFlagUtf8 : 0;
            record.DosTime = nowTime;
            record.DosDate = nowDate;
            LocalHeader(out, record);
            if (store) {
                out.Bytes(bytes);
            } else {
                out.Bytes(stream, packedSize);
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
