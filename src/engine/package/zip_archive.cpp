#include "engine/package/zip_archive.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/package/compound_file.h"
#include "engine/package/file_path.h"
#include "engine/package/part_name.h"
#include "engine/package/zip_layout.h"
#include "watermark/word.h"

namespace inkveil::engine {
namespace {

[[noreturn]] void Fail(const std::string& description) {
    throw word::AutomationError(description);
}

void CheckIsReadableFile(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(FsPath(path), error);
    if (error || !std::filesystem::exists(status))
        Fail("找不到文件。");
    if (std::filesystem::is_directory(status))
        Fail("这是一个文件夹，不是文档。");
    if (!std::filesystem::is_regular_file(status))
        Fail("这不是普通文件，无法作为文档打开。");
}

// Refuses what is no zip archive before libzip sees it, each kind with its own description.
void CheckSignature(const std::string& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
    if (!in)
        Fail("无法读取文件，请检查访问权限。");
    std::array<unsigned char, 8> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    const auto length = static_cast<std::size_t>(in.gcount());
    if (length == 0)
        Fail("文件是空的（0 字节），不是有效的 Word 文档。");
    if (length == head.size() &&
        std::equal(head.begin(), head.end(), std::begin(kCompoundFileSignature))) {
        const auto names = CompoundFileEntryNames(path);
        const auto has = [&](const char* name) {
            // Stream names compare without regard to case, as the compound file format has it.
            return names && std::any_of(names->begin(), names->end(), [&](const std::string& n) {
                       return ToLowerAscii(n) == ToLowerAscii(name);
                   });
        };
        if (has("EncryptionInfo")) {
            Fail("文档已加密（设置了打开密码），不提供密码无法打开。");
        }
        if (has("WordDocument")) {
            Fail("这是旧版 Word 97-2003 格式（.doc）的文档，内置引擎只能处理 .docx 文档。");
        }
        Fail("这是 OLE 复合文件，但不是 Word 文档。");
    }
    if (length < 4 || head[0] != 'P' || head[1] != 'K') {
        Fail("文件不是 .docx 文档（不是 ZIP 压缩包）。");
    }
}

std::string PartLabel(const std::string& name) {
    return "文档部件 /" + name;
}

std::optional<std::string> ReadThroughLibzip(zip_t* archive, std::size_t index,
                                             std::uint64_t size) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const zip_int64_t got = size == 0 ? 0 : zip_fread(file, bytes.data(), size);
    char extra = 0;
    const zip_int64_t beyond = zip_fread(file, &extra, 1);
    const int closed = zip_fclose(file);
    if (got != static_cast<zip_int64_t>(size) || beyond != 0 || closed != 0)
        return std::nullopt;
    return bytes;
}

// A deflated entry inflated in one go from its stored bytes with libdeflate: several times
// faster than reading through libzip's layers, with the same checks of size and CRC.
std::optional<std::string> InflateDirectly(zip_t* archive, std::size_t index,
                                           const zip_stat_t& stat) {
    zip_file_t* file = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
    if (file == nullptr)
        return std::nullopt;
    std::string packed(static_cast<std::size_t>(stat.comp_size), '\0');
    const zip_int64_t got =
        stat.comp_size == 0 ? 0 : zip_fread(file, packed.data(), stat.comp_size);
    zip_fclose(file);
    if (got != static_cast<zip_int64_t>(stat.comp_size))
        return std::nullopt;

    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (decompressor == nullptr)
        return std::nullopt;
    // Without an actual-size result, anything but exactly the declared size is an error.
    const libdeflate_result result = libdeflate_deflate_decompress(
        decompressor, packed.data(), packed.size(), bytes.data(), bytes.size(), nullptr);
    libdeflate_free_decompressor(decompressor);
    if (result != LIBDEFLATE_SUCCESS ||
        libdeflate_crc32(0, bytes.data(), bytes.size()) != stat.crc) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

ZipArchive::ZipArchive(zip* archive) : archive_(archive) {}

ZipArchive::~ZipArchive() {
    zip_discard(archive_);
}

std::unique_ptr<ZipArchive> ZipArchive::Open(const std::string& path) {
    CheckIsReadableFile(path);
    CheckSignature(path);
    // The archive's own records are checked here; libzip's strict mode would refuse what Word
    // writes (other times in the local headers, stray bytes after the end record).
    const ZipLayout layout = ReadZipLayout(path, kMaxEntries);
    if (layout.TooManyEntries)
        Fail("文档包含的部件过多（超过 " + std::to_string(kMaxEntries) + " 个），已拒绝处理。");
    if (!layout.Fault.empty())
        Fail("文档已损坏或不完整（ZIP 压缩包被截断或结构不一致：" + layout.Fault + "）。");
    int code = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) {
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_CRC) {
            Fail("文档已损坏或不完整（ZIP 压缩包被截断或结构不一致）。");
        }
        if (code == ZIP_ER_MEMORY)
            Fail("内存不足，无法打开文档。");
        Fail("无法读取文件，请检查访问权限。");
    }
    std::unique_ptr<ZipArchive> result(new ZipArchive(archive));
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > kMaxEntries) {
        Fail("文档包含的部件过多（超过 " + std::to_string(kMaxEntries) + " 个），已拒绝处理。");
    }
    if (static_cast<std::uint64_t>(count) != layout.Entries.size())
        Fail("文档已损坏或不完整（ZIP 压缩包被截断或结构不一致）。");
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        result->names_.emplace_back(name != nullptr ? name : "");
        if (result->names_.back() != layout.Entries[static_cast<std::size_t>(i)].Name)
            Fail("文档已损坏或不完整（ZIP 压缩包被截断或结构不一致）。");
        result->byLowerName_.emplace(ToLowerAscii(result->names_.back()),
                                     static_cast<std::size_t>(i));
        // Copied as stored, an encrypted entry would lose what makes it readable.
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) == 0 &&
            (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            Fail("文档部件 /" + result->names_.back() + " 已加密，内置引擎无法处理该文档。");
        }
    }
    return result;
}

std::optional<std::size_t> ZipArchive::Find(std::string_view name) const {
    const auto found = byLowerName_.find(ToLowerAscii(name));
    if (found == byLowerName_.end())
        return std::nullopt;
    return found->second;
}

std::string ZipArchive::Read(std::size_t index) const {
    const std::string& name = names_[index];
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, index, 0, &stat) != 0) {
        Fail("读取" + PartLabel(name) + "失败，文档已损坏。");
    }
    const std::uint64_t size = stat.size;
    const std::uint64_t packed = std::max<std::uint64_t>(stat.comp_size, 1);
    if (size > kMaxPartBytes || (size > kRatioCheckFloor && size / packed > kMaxCompressionRatio)) {
        Fail(PartLabel(name) + "解压后过大（" + std::to_string(size) + " 字节，压缩比 " +
             std::to_string(size / packed) + ":1），疑似压缩炸弹，已拒绝处理。");
    }
    std::optional<std::string> bytes;
    if (stat.comp_method == ZIP_CM_DEFLATE && (stat.valid & ZIP_STAT_CRC)) {
        bytes = InflateDirectly(archive_, index, stat);
    } else {
        bytes = ReadThroughLibzip(archive_, index, size);
    }
    if (!bytes)
        Fail("读取" + PartLabel(name) + "失败（压缩数据损坏），文档已损坏。");
    return std::move(*bytes);
}

}  // namespace inkveil::engine
