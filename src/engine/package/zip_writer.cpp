#include "engine/package/zip_writer.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <cstring>

#include "engine/package/error_text.h"
#include "engine/package/zip_output_file.h"
#include "watermark/word.h"

namespace inkveil::engine {
namespace {

// New parts are deflated here in one go, with one compressor for the whole archive, and handed
// to the zip library as already compressed data: it would otherwise set up a fresh zlib stream
// for every part and deflate it several times slower. The fastest level: a document's parts are
// mostly small, and a higher one makes them only about 2% smaller for a fifth more time.
constexpr int kCompressionLevel = 1;

[[noreturn]] void FailWriting(zip_t* out, const std::string& what) {
    const std::string reason = DescribeZipError(zip_get_error(out));
    zip_discard(out);
    throw word::AutomationError("保存文档失败（" + what + "：" + reason + "），原文件未改动。");
}

class Compressor {
  public:
    Compressor() : compressor_(libdeflate_alloc_compressor(kCompressionLevel)) {
        if (compressor_ == nullptr) {
            throw word::AutomationError("保存文档失败（内存不足），原文件未改动。");
        }
    }
    ~Compressor() { libdeflate_free_compressor(compressor_); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // The raw deflate stream of bytes.
    std::string Deflate(const std::string& bytes) {
        std::string packed(libdeflate_deflate_compress_bound(compressor_, bytes.size()), '\0');
        const std::size_t size = libdeflate_deflate_compress(
            compressor_, bytes.data(), bytes.size(), packed.data(), packed.size());
        packed.resize(size);
        return packed;
    }

  private:
    libdeflate_compressor* compressor_;
};

// A new entry's bytes already deflated, with what the zip library needs to store them as they
// are: the inflated size and checksum.
struct DeflatedEntry {
    DeflatedEntry(std::string packed, zip_uint64_t size, zip_uint32_t crc)
        : Packed(std::move(packed)), Size(size), Crc(crc) {
        zip_error_init(&Error);
    }
    ~DeflatedEntry() { zip_error_fini(&Error); }
    DeflatedEntry(const DeflatedEntry&) = delete;
    DeflatedEntry& operator=(const DeflatedEntry&) = delete;

    std::string Packed;
    zip_uint64_t Size = 0;
    zip_uint32_t Crc = 0;
    zip_uint64_t Offset = 0;  // how much of Packed has been read
    zip_error_t Error;        // what ZIP_SOURCE_ERROR reports
};

zip_int64_t ReadDeflated(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* entry = static_cast<DeflatedEntry*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            entry->Offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const zip_uint64_t count =
                std::min<zip_uint64_t>(length, entry->Packed.size() - entry->Offset);
            std::memcpy(data, entry->Packed.data() + entry->Offset, count);
            entry->Offset += count;
            return static_cast<zip_int64_t>(count);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &entry->Error);
            if (stat == nullptr)
                return -1;
            zip_stat_init(stat);
            stat->size = entry->Size;
            stat->comp_size = entry->Packed.size();
            stat->crc = entry->Crc;
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->encryption_method = ZIP_EM_NONE;
            stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                          ZIP_STAT_ENCRYPTION_METHOD;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&entry->Error, data, length);
        case ZIP_SOURCE_FREE:
            delete entry;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&entry->Error, ZIP_ER_INVAL, 0);
            return -1;
    }
}

zip_source_t* NewEntry(zip_t* out, const std::string& bytes, Compressor& compressor,
                       zip_int32_t& method) {
    std::string packed = compressor.Deflate(bytes);
    if (packed.size() >= bytes.size()) {  // incompressible: stored as it is
        method = ZIP_CM_STORE;
        return zip_source_buffer(out, bytes.data(), bytes.size(), 0);
    }
    auto* entry = new DeflatedEntry(
        std::move(packed), bytes.size(),
        static_cast<zip_uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size())));
    zip_source_t* source = zip_source_function(out, ReadDeflated, entry);
    if (source == nullptr)
        delete entry;
    method = ZIP_CM_DEFLATE;
    return source;
}

zip_source_t* CopiedEntry(zip_t* out, const ZipArchive& source, std::size_t index,
                          zip_int32_t& method) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    zip_stat_index(source.Handle(), index, 0, &stat);
    method = (stat.valid & ZIP_STAT_COMP_METHOD) ? static_cast<zip_int32_t>(stat.comp_method)
                                                 : ZIP_CM_DEFLATE;
    return zip_source_zip(out, source.Handle(), index, ZIP_FL_COMPRESSED, 0, -1);
}

}  // namespace

void WriteZipArchive(const std::string& path, const ZipArchive& source,
                     const std::vector<OutputEntry>& entries) {
    Compressor compressor;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* file = NewZipOutputFile(path, &error);
    zip_t* out = file ? zip_open_from_source(file, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (out == nullptr) {
        if (file != nullptr)
            zip_source_free(file);
        throw word::AutomationError("保存文档失败（无法创建临时文件），原文件未改动。");
    }
    for (const OutputEntry& entry : entries) {
        zip_int32_t method = ZIP_CM_DEFLATE;
        zip_source_t* data = entry.SourceIndex
                                 ? CopiedEntry(out, source, *entry.SourceIndex, method)
                                 : NewEntry(out, *entry.Bytes, compressor, method);
        if (data == nullptr)
            FailWriting(out, entry.Name);
        const zip_int64_t added = zip_file_add(out, entry.Name.c_str(), data, ZIP_FL_ENC_GUESS);
        if (added < 0) {
            zip_source_free(data);
            FailWriting(out, entry.Name);
        }
        if (zip_set_file_compression(out, static_cast<zip_uint64_t>(added), method, 0) != 0) {
            FailWriting(out, entry.Name);
        }
    }
    if (zip_close(out) != 0)
        FailWriting(out, "写入压缩包");
}

}  // namespace inkveil::engine
