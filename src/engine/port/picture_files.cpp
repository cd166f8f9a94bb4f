/*
 * Loads a picture file whole, identifies its format and keeps the last success in picture_, keyed
 * by name, size and modification time. Each call asks the file system for size and time first, so
 * even a repeated picture must still exist on disk.
 */
#include "engine/port/picture_files.h"

#include <fstream>
#include <iterator>

#include "engine/port/engine_state.h"
#include "platform/utf8.h"

namespace inkveil::engine {
namespace {

constexpr std::uintmax_t kMaxPictureBytes = 256ull << 20;

std::string ReadWhole(const std::string& fileName, std::uintmax_t size) {
    if (size > kMaxPictureBytes)
        ThrowAutomation("图片文件“" + fileName + "”过大。");
    std::ifstream in(platform::PathFromUtf8(fileName), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has failbit set without eofbit, and is refused here.
    if (!in.good() && !in.eof())
        ThrowAutomation("无法读取图片文件“" + fileName + "”。");
    return bytes;
}

}  // namespace

const PictureFile& PictureFiles::Read(const std::string& fileName) {
    std::error_code error;
    const std::filesystem::path path = platform::PathFromUtf8(fileName);
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    const auto modified =
        error ? std::filesystem::file_time_type() : std::filesystem::last_write_time(path, error);
    if (error)
        ThrowAutomation("找不到图片文件“" + fileName + "”。");
    if (picture_.Bytes && fileName == fileName_ && size == size_ && modified == modified_)
        return picture_;

    // Emptied before reading: if the read or the recognition throws, Bytes stays null and the next
    // call cannot take the shortcut above.
    picture_ = PictureFile();
    auto bytes = std::make_shared<const std::string>(ReadWhole(fileName, size));
    const auto image = ReadImageInfo(*bytes);
    if (!image) {
        ThrowAutomation("图片文件“" + fileName +
                        "”无法识别（支持 JPG、PNG、GIF、BMP、TIF、WMF、EMF）或已损坏。");
    }
    picture_ = PictureFile{std::move(bytes), *image};
    fileName_ = fileName;
    size_ = size;
    modified_ = modified;
    return picture_;
}

}  // namespace inkveil::engine
