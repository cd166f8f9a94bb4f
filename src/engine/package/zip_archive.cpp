#include "engine/package/zip_archive.h"

#include <bzlib.h>
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <climits>
#include <filesystem>
#include <system_error>

#include "engine/engine_error.h"
#include "engine/package/compound_file.h"
#include "engine/package/part_name.h"
#include "engine/package/zip_layout.h"
#include "platform/document_file.h"
#include "platform/memory.h"

namespace inkveil::engine {
namespace {

// Refuses what is no zip archive before libzip sees it, each kind with its own description.
void CheckSignature(const platform::DocumentFile& file) {
    std::array<unsigned char, 8> head{};
    const std::size_t length = file.ReadAt(0, head.data(), head.size());
    if (length == 0)
        throw EngineError("文件是空的（0 字节），不是有效的 Word 文档。");
    if (length == head.size() &&
        std::equal(head.begin(), head.end(), std::begin(kCompoundFileSignature))) {
        const auto names = CompoundFileEntryNames(
            file.Size(), [&](std::uint64_t offset, char* data, std::size_t size) -> std::size_t {
                try {
                    return file.ReadAt(offset, data, size);
                } catch (const platform::FileError&) {
                    return 0;
                }
            });
        if (!names) {
            throw EngineError(
                "这是 OLE 复合文件，但它已损坏（扇区链断裂、越界或成环），无法打开。");
        }
        const auto has = [&](const char* name) {
            // Stream names compare without regard to case, as the compound file format has it.
            return std::any_of(names->begin(), names->end(), [&](const std::string& n) {
                return EqualsIgnoringAsciiCase(n, name);
            });
        };
        if (has("EncryptionInfo")) {
            throw EngineError("文档已加密（设置了打开密码），不提供密码无法打开。");
        }
        if (has("WordDocument")) {
            throw EngineError(
                "这是旧版 Word 97-2003 格式（.doc）的文档，内置引擎只能处理 .docx 文档。");
        }
        throw EngineError("这是 OLE 复合文件，但不是 Word 文档。");
    }
    if (length < 4 || head[0] != 'P' || head[1] != 'K') {
        throw EngineError("文件不是 .docx 文档（不是 ZIP 压缩包）。");
    }
}

// An entry may be a part ("word/document.xml") or a folder ("word/"); a part name has no empty,
// "." or ".." segment and does not start with "/".
bool IsAllowedEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/')
        return false;
    std::size_t start = 0;
    while (start < name.size()) {
        auto end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view segment(name.data() + start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string PartLabel(const std::string& name) {
    return "文档部件 /" + name;
}

// A bzip2 entry, which some zip writers make; the stream must give exactly the declared size.
std::optional<std::string> InflateBzip2(std::string& packed, std::uint64_t size) {
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    auto length = static_cast<unsigned int>(bytes.size());
    if (packed.size() > UINT_MAX || bytes.size() > UINT_MAX ||
        BZ2_bzBuffToBuffDecompress(bytes.data(), &length, packed.data(),
                                   static_cast<unsigned int>(packed.size()), 0, 0) != BZ_OK ||
        length != size) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

constexpr std::uint16_t kFlagEncrypted = 1u << 0;
constexpr std::uint16_t kFlagStrongEncryption = 1u << 6;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint16_t kMethodBzip2 = 12;
constexpr std::size_t kCopyPiece = 1 << 20;
constexpr std::uint64_t kSlackFloor = 1 << 20;

thread_local std::string spareMemory;

}  // namespace

void KeepSpareMemory(std::string&& bytes) {
    if (bytes.capacity() >= kSlackFloor && bytes.capacity() <= kMaxSpareBytes &&
        bytes.capacity() > spareMemory.capacity()) {
        spareMemory = std::move(bytes);
    }
    bytes = std::string();
}

ZipArchive::ZipArchive(std::unique_ptr<ArchiveFile> file, std::vector<ZipEntryLayout> entries,
                       PartHashMap<std::size_t> byName)
    : file_(std::move(file)), entries_(std::move(entries)), byName_(std::move(byName)) {}

ZipArchive::~ZipArchive() {
    if (decompressor_ != nullptr)
        libdeflate_free_decompressor(decompressor_);
}

std::unique_ptr<ZipArchive> ZipArchive::Open(const platform::DocumentFile& file) {
    CheckSignature(file);
    // The archive's own records are checked here; libzip's strict mode would refuse what Word
    // writes (other times in the local headers, stray bytes after the end record).
    auto bytes = std::make_unique<ArchiveFile>(file);
    ZipLayout layout = ReadZipLayout(*bytes, kMaxEntries);
    if (layout.TooManyEntries)
        throw EngineError("文档包含的部件过多（超过 " + std::to_string(kMaxEntries) +
                          " 个），已拒绝处理。");
    if (!layout.Fault.empty())
        throw EngineError("文档已损坏或不完整（ZIP 压缩包被截断或结构不一致：" + layout.Fault +
                          "）。");
    PartHashMap<std::size_t> byName;
    byName.reserve(layout.Entries.size());
    for (std::size_t i = 0; i < layout.Entries.size(); ++i) {
        const ZipEntryLayout& entry = layout.Entries[i];
        if (!IsAllowedEntryName(entry.Name)) {
            throw EngineError(
                "文档的压缩包中有部件名称不合规范的条目“" + entry.Name +
                "”（空的、以 / 开头或含有 . 与 .. 段），不是有效的 Word 文档，已拒绝处理。");
        }
        // Part names compare without regard to case: two entries that differ only in case
        // would be one part, and one of them would be lost at save.
        const auto [known, added] = byName.emplace(PartName(entry.Name), i);
        if (!added) {
            throw EngineError("文档的压缩包中有只差大小写的同名部件 /" + known->first.Text() +
                              " 与 /" + entry.Name + "，不是有效的 Word 文档，已拒绝处理。");
        }
        // Copied as stored, an encrypted entry would lose what makes it readable.
        if (entry.Flags & (kFlagEncrypted | kFlagStrongEncryption))
            throw EngineError("文档部件 /" + entry.Name + " 已加密，内置引擎无法处理该文档。");
    }
    return std::unique_ptr<ZipArchive>(
        new ZipArchive(std::move(bytes), std::move(layout.Entries), std::move(byName)));
}

std::optional<std::size_t> ZipArchive::Find(std::string_view name) const {
    const auto found = byName_.find(name);
    if (found == byName_.end())
        return std::nullopt;
    return found->second;
}

bool ZipArchive::CopyStored(
    std::size_t index, const std::function<void(const char* data, std::size_t size)>& write) const {
    const ZipEntryLayout& entry = entries_[index];
    if (const char* held = file_->Held(entry.DataOffset, entry.PackedSize)) {
        write(held, static_cast<std::size_t>(entry.PackedSize));
        return true;
    }
    std::string piece(
        static_cast<std::size_t>(std::min<std::uint64_t>(entry.PackedSize, kCopyPiece)), '\0');
    for (std::uint64_t done = 0; done < entry.PackedSize;) {
        const auto size =
            static_cast<std::size_t>(std::min<std::uint64_t>(entry.PackedSize - done, kCopyPiece));
        if (!file_->ReadAt(entry.DataOffset + done, piece.data(), size))
            return false;
        write(piece.data(), size);
        done += size;
    }
    return true;
}

bool ZipArchive::TakeStored(std::size_t index, std::string& packed, std::size_t extra,
                            bool* asRead) const {
    const ZipEntryLayout& entry = entries_[index];
    if (asRead != nullptr) {
        *asRead = index < inflatedWhole_.size() && inflatedWhole_[index] &&
                  (keptIndex_ == index || file_->Held(entry.DataOffset, entry.PackedSize));
    }
    if (keptIndex_ == index) {
        packed = std::move(keptStored_);
        keptStored_ = std::string();
        keptIndex_.reset();
        packed.reserve(packed.size() + extra);
        return true;
    }
    packed.clear();
    packed.reserve(static_cast<std::size_t>(entry.PackedSize) + extra);
    return CopyStored(index,
                      [&](const char* data, std::size_t size) { packed.append(data, size); });
}

std::string ZipArchive::Read(std::size_t index) const {
    const ZipEntryLayout& entry = entries_[index];
    const std::string& name = entry.Name;
    const std::uint64_t size = entry.Size;
    const std::uint64_t packed = std::max<std::uint64_t>(entry.PackedSize, 1);
    if (size > kMaxPartBytes || (size > kRatioCheckFloor && size / packed > kMaxCompressionRatio)) {
        throw EngineError(PartLabel(name) + "解压后过大（" + std::to_string(size) +
                          " 字节，压缩比 " + std::to_string(size / packed) +
                          ":1），疑似压缩炸弹，已拒绝处理。");
    }
    if (inflated_ + size > kMaxDocumentBytes) {
        throw EngineError("文档中需要读取的部件解压后共超过 " +
                          std::to_string(kMaxDocumentBytes >> 20) + " MiB（读到" + PartLabel(name) +
                          "时），远超正常文档，已拒绝处理。");
    }
    inflated_ += size;
    std::string bytes;
    // A large part keeps room to grow a little, as when its original bytes are patched at save.
    Inflate(index, bytes, size >= kSlackFloor ? static_cast<std::size_t>(size / 64) : 0);
    return bytes;
}

void ZipArchive::ReadAgain(std::size_t index, std::string& bytes, std::size_t extra) const {
    Inflate(index, bytes, extra);
}

void ZipArchive::Inflate(std::size_t index, std::string& bytes, std::size_t extra) const {
    const ZipEntryLayout& entry = entries_[index];
    const std::string& name = entry.Name;
    const std::uint64_t size = entry.Size;
    const auto damaged = [&]() {
        throw EngineError("读取" + PartLabel(name) + "失败（压缩数据损坏），文档已损坏。");
    };
    if (entry.Method != kMethodStored && entry.Method != kMethodDeflated &&
        entry.Method != kMethodBzip2) {
        throw EngineError("文档部件 /" + name + " 的压缩方式（" + std::to_string(entry.Method) +
                          "）内置引擎不支持，文档无法处理。");
    }
    if (entry.Method == kMethodStored && entry.PackedSize != size)
        damaged();
    if (bytes.capacity() < size + extra) {
        bytes = std::string();  // freed before the larger one is taken
        // Only for a part about as large: a small one would keep the memory from the next
        // large one.
        if (spareMemory.capacity() >= size + extra && size + extra >= spareMemory.capacity() / 2) {
            bytes = std::move(spareMemory);
            spareMemory = std::string();
        } else {
            platform::ReserveLargeBuffer(bytes, static_cast<std::size_t>(size + extra));
        }
    }
    if (entry.Method == kMethodStored) {
        bytes.assign(static_cast<std::size_t>(size), '\0');
        if (!file_->ReadAt(entry.DataOffset, bytes.data(), bytes.size()))
            throw EngineError("读取" + PartLabel(name) + "失败，文档已损坏。");
        if (libdeflate_crc32(0, bytes.data(), bytes.size()) != entry.Crc)
            damaged();
        return;
    }
    // A deflated entry of a held file is inflated from where it is held; the rest are read.
    const char* held =
        entry.Method == kMethodDeflated ? file_->Held(entry.DataOffset, entry.PackedSize) : nullptr;
    // The stored bytes of a large deflated entry are kept (see TakeStored), with room for a
    // splice to grow them in place.
    const bool keep =
        held == nullptr && entry.Method == kMethodDeflated && size >= kKeptStoredFloor;
    std::string stored;
    if (keep && keptIndex_) {
        stored = std::move(keptStored_);  // its memory is used again
        keptStored_ = std::string();
        keptIndex_.reset();
    }
    if (held == nullptr) {
        // With room for a splice to grow them in place.
        const auto room =
            static_cast<std::size_t>(entry.PackedSize + entry.PackedSize / 64) + (256 << 10);
        if (keep && stored.capacity() < room)
            platform::ReserveLargeBuffer(stored, room);
        stored.resize(static_cast<std::size_t>(entry.PackedSize));
        if (!file_->ReadAt(entry.DataOffset, stored.data(), stored.size()))
            throw EngineError("读取" + PartLabel(name) + "失败，文档已损坏。");
        held = stored.data();
    }
    const auto packedSize = static_cast<std::size_t>(entry.PackedSize);
    bool whole = false;  // a deflate stream whose final block ends at its last byte
    if (entry.Method == kMethodBzip2) {
        auto inflated = InflateBzip2(stored, size);
        if (!inflated)
            damaged();
        bytes.assign(*inflated);
    } else {
        if (decompressor_ == nullptr)
            decompressor_ = libdeflate_alloc_decompressor();
        if (decompressor_ == nullptr)
            throw EngineError("内存不足，无法打开文档。");
        // Every byte is written by the inflate or the part is refused: memory kept from a part
        // before is not cleared first.
        bytes.resize(static_cast<std::size_t>(size));
        // Without an actual-size result, anything but exactly the declared size is an error.
        std::size_t consumed = 0;
        if (libdeflate_deflate_decompress_ex(decompressor_, held, packedSize, bytes.data(),
                                             bytes.size(), &consumed,
                                             nullptr) != LIBDEFLATE_SUCCESS) {
            damaged();
        }
        whole = consumed == packedSize;
    }
    if (libdeflate_crc32(0, bytes.data(), bytes.size()) != entry.Crc)
        damaged();
    // As this read found it: a read after it that was not whole does not vouch for the bytes.
    if (whole || index < inflatedWhole_.size()) {
        if (inflatedWhole_.size() < entries_.size())
            inflatedWhole_.resize(entries_.size());
        inflatedWhole_[index] = whole;
    }
    if (keep) {
        keptStored_ = std::move(stored);
        keptIndex_ = index;
    }
}

}  // namespace inkveil::engine
