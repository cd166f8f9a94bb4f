#include "engine/package/zip_writer.h"

#include <zip.h>

#include "watermark/word.h"

namespace inkveil::engine {
namespace {

[[noreturn]] void FailWriting(zip_t* out, const std::string& what) {
    const std::string reason = zip_strerror(out);
    zip_discard(out);
    throw word::AutomationError("保存文档失败（" + what + "：" + reason + "），原文件未改动。");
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
    int code = 0;
    zip_t* out = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (out == nullptr) {
        throw word::AutomationError("保存文档失败（无法创建临时文件），原文件未改动。");
    }
    for (const OutputEntry& entry : entries) {
        zip_int32_t method = ZIP_CM_DEFLATE;
        zip_source_t* data =
            entry.SourceIndex ? CopiedEntry(out, source, *entry.SourceIndex, method)
                              : zip_source_buffer(out, entry.Bytes->data(), entry.Bytes->size(), 0);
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
