/*
 * Supplies DocumentFile::Replace with new content, from memory or from a file read in pieces of 1
 * MiB, written from offset 0 on.
 */
#include "platform/document_file.h"

#include <fstream>
#include <vector>

#include "platform/utf8.h"

namespace inkveil::platform {

void ReplaceWithBytes(DocumentFile& document, std::string_view bytes) {
    document.Replace(
        [bytes](ReplacementFile& file) { file.WriteAt(0, bytes.data(), bytes.size()); });
}

void ReplaceWithFileCopy(DocumentFile& document, const std::string& producedPath) {
    std::ifstream in(PathFromUtf8(producedPath), std::ios::binary);
    // Tested before Replace is called, so an unreadable result starts no replacement.
    if (!in) {
        throw FileError("保存文档失败（无法读取处理结果 " + producedPath + "），原文件未改动。");
    }
    document.Replace([&](ReplacementFile& file) {
        std::vector<char> buffer(1 << 20);
        std::uint64_t offset = 0;
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            // The last read usually falls short and ends the loop, but its bytes still have to be
            // written.
            const auto got = static_cast<std::size_t>(in.gcount());
            file.WriteAt(offset, buffer.data(), got);
            offset += got;
        }
        // Reaching the end doesn't set bad, so this catches real read errors only.
        if (in.bad()) {
            throw FileError("保存文档失败（读取处理结果 " + producedPath +
                            " 时出错），原文件未改动。");
        }
    });
}

}  // namespace inkveil::platform
