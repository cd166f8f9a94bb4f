#include "engine/package/zip_output_file.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/package/file_path.h"

namespace inkveil::engine {
namespace {

constexpr std::size_t kBufferBytes = 1 << 20;

class OutputFile {
  public:
    explicit OutputFile(std::string path) : path_(std::move(path)) {
        zip_error_init(&error_);
        Open();
    }
    ~OutputFile() { zip_error_fini(&error_); }

    bool Open() {
        if (!file_.is_open())
            file_.open(FsPath(path_), std::ios::binary | std::ios::trunc | std::ios::out);
        return file_.is_open();
    }

    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            case ZIP_SOURCE_STAT:
                // Nothing is there yet: the archive is made new.
                zip_error_set(&error_, ZIP_ER_READ, ENOENT);
                return -1;
            case ZIP_SOURCE_BEGIN_WRITE:
                if (!Open())
                    return Failed(ZIP_ER_OPEN);
                position_ = end_ = bufferStart_ = 0;
                buffer_.clear();
                buffer_.reserve(kBufferBytes);
                return 0;
            case ZIP_SOURCE_WRITE:
                return Write(static_cast<const char*>(data), length);
            case ZIP_SOURCE_SEEK_WRITE: {
                const zip_int64_t offset =
                    zip_source_seek_compute_offset(position_, end_, data, length, &error_);
                if (offset < 0)
                    return -1;
                position_ = static_cast<zip_uint64_t>(offset);
                return 0;
            }
            case ZIP_SOURCE_TELL_WRITE:
                return static_cast<zip_int64_t>(position_);
            case ZIP_SOURCE_COMMIT_WRITE:
                if (!Flush())
                    return -1;
                file_.close();
                return file_ ? 0 : Failed(ZIP_ER_WRITE);
            case ZIP_SOURCE_ROLLBACK_WRITE:
            case ZIP_SOURCE_REMOVE:
                if (file_.is_open())
                    file_.close();
                std::filesystem::remove(FsPath(path_), ignored_);
                return 0;
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&error_, data, length);
            case ZIP_SOURCE_FREE:
                delete this;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                // The library asks a writable source to be seekable too.
                return ZIP_SOURCE_SUPPORTS_WRITABLE;
            default:
                // An archive made new is never read back.
                zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

  private:
    zip_int64_t Failed(int code) {
        zip_error_set(&error_, code, errno);
        return -1;
    }

    // Bytes at the current position: into the buffer when they continue or overwrite what it
    // holds, else the buffer goes to the file first and starts again here.
    zip_int64_t Write(const char* data, zip_uint64_t length) {
        const zip_uint64_t bufferEnd = bufferStart_ + buffer_.size();
        if (position_ < bufferStart_ || position_ > bufferEnd ||
            buffer_.size() + length > kBufferBytes) {
            if (!Flush())
                return -1;
            bufferStart_ = position_;
        }
        const std::size_t at = static_cast<std::size_t>(position_ - bufferStart_);
        if (at + length > buffer_.size())
            buffer_.resize(at + static_cast<std::size_t>(length));
        std::memcpy(buffer_.data() + at, data, static_cast<std::size_t>(length));
        position_ += length;
        end_ = std::max(end_, position_);
        return static_cast<zip_int64_t>(length);
    }

    bool Flush() {
        if (!buffer_.empty()) {
            file_.seekp(static_cast<std::streamoff>(bufferStart_));
            file_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
            bufferStart_ += buffer_.size();
            buffer_.clear();
        }
        if (!file_) {
            zip_error_set(&error_, ZIP_ER_WRITE, errno);
            return false;
        }
        return true;
    }

    std::string path_;
    zip_error_t error_;
    std::ofstream file_;
    std::vector<char> buffer_;
    zip_uint64_t bufferStart_ = 0;  // where the buffer's first byte goes in the file
    zip_uint64_t position_ = 0;
    zip_uint64_t end_ = 0;
    std::error_code ignored_;
};

zip_int64_t Dispatch(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<OutputFile*>(state)->Handle(data, length, command);
}

}  // namespace

zip_source* NewZipOutputFile(const std::string& path, zip_error* error) {
    auto* file = new OutputFile(path);
    if (!file->Open()) {
        zip_error_set(error, ZIP_ER_OPEN, errno);
        delete file;
        return nullptr;
    }
    zip_source* source = zip_source_function_create(Dispatch, file, error);
    if (source == nullptr)
        delete file;
    return source;
}

}  // namespace inkveil::engine
