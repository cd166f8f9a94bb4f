/*
 * Serves libzip's source commands for an archive that is only written. The library calls Dispatch,
 * which hands each command to the OutputFile behind the state pointer. Writes gather in one buffer
 * that stands for a single run of the file from bufferStart_, while seeks only move position_. A
 * write that doesn't fit that run flushes it and starts another, and the commit flushes the last
 * one.
 */
#include "engine/package/zip_output_file.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/document_file.h"

namespace inkveil::engine {
namespace {

constexpr std::size_t kBufferBytes = 1 << 20;

class OutputFile {
  public:
    explicit OutputFile(platform::ReplacementFile& file) : file_(file) { zip_error_init(&error_); }
    ~OutputFile() { zip_error_fini(&error_); }

    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            // libzip takes a read error with ENOENT as "no such file yet"; another error here
            // would make opening fail.
            case ZIP_SOURCE_STAT:
                // Nothing is there yet: the archive is made new.
                zip_error_set(&error_, ZIP_ER_READ, ENOENT);
                return -1;
            case ZIP_SOURCE_BEGIN_WRITE:
                position_ = end_ = bufferStart_ = 0;
                buffer_.clear();
                buffer_.reserve(kBufferBytes);
                return 0;
            case ZIP_SOURCE_WRITE:
                return Write(static_cast<const char*>(data), length);
            case ZIP_SOURCE_SEEK_WRITE: {
                // The helper resolves the origin against position_ or end_ and refuses a target
                // outside 0 to end_, so no write can leave a gap in the file.
                const zip_int64_t offset =
                    zip_source_seek_compute_offset(position_, end_, data, length, &error_);
                if (offset < 0)
                    return -1;
                position_ = static_cast<zip_uint64_t>(offset);
                return 0;
            }
            case ZIP_SOURCE_TELL_WRITE:
                return static_cast<zip_int64_t>(position_);
            // The last run may still be only in memory, so a failure here has to reach the library
            // as -1.
            case ZIP_SOURCE_COMMIT_WRITE:
                return Flush() ? 0 : -1;
            case ZIP_SOURCE_ROLLBACK_WRITE:
            case ZIP_SOURCE_REMOVE:
                // The file is its owner's to remove.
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
    // Bytes at the current position: into the buffer when they continue or overwrite what it
    // holds, else the buffer goes to the file first and starts again here.
    zip_int64_t Write(const char* data, zip_uint64_t length) {
        const zip_uint64_t bufferEnd = bufferStart_ + buffer_.size();
        // With 100 bytes held from 0, 12 bytes at 14 overwrite in place and the size stays 100.
        // With a run starting at 5000, going back to 14 flushes it and starts a run at 14; the
        // next write at the archive's end flushes again.
        if (position_ < bufferStart_ || position_ > bufferEnd ||
            buffer_.size() + length > kBufferBytes) {
            if (!Flush())
                return -1;
            bufferStart_ = position_;
        }
        const std::size_t at = static_cast<std::size_t>(position_ - bufferStart_);
        // Only grows, so patching a header keeps the bytes held after it. A single write larger
        // than kBufferBytes also lands here, growing the buffer past its reserve.
        if (at + length > buffer_.size())
            buffer_.resize(at + static_cast<std::size_t>(length));
        std::memcpy(buffer_.data() + at, data, static_cast<std::size_t>(length));
        position_ += length;
        end_ = std::max(end_, position_);
        return static_cast<zip_int64_t>(length);
    }

    bool Flush() {
        if (!buffer_.empty()) {
            // An exception must not pass through the C library that called, so it becomes an error
            // code. The buffer and bufferStart_ stay unchanged then.
            try {
                file_.WriteAt(bufferStart_, buffer_.data(), buffer_.size());
            } catch (const std::exception&) {
                zip_error_set(&error_, ZIP_ER_WRITE, errno);
                return false;
            }
            bufferStart_ += buffer_.size();
            buffer_.clear();
        }
        return true;
    }

    zip_error_t error_;
    platform::ReplacementFile& file_;
    std::vector<char> buffer_;
    zip_uint64_t bufferStart_ = 0;  // where the buffer's first byte goes in the file
    zip_uint64_t position_ = 0;
    zip_uint64_t end_ = 0;
};

zip_int64_t Dispatch(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<OutputFile*>(state)->Handle(data, length, command);
}

}  // namespace

zip_source* NewZipOutputFile(platform::ReplacementFile& output, zip_error* error) {
    auto* file = new OutputFile(output);
    zip_source* source = zip_source_function_create(Dispatch, file, error);
    // Without a source no ZIP_SOURCE_FREE will come, so the object is deleted here; otherwise that
    // command deletes it.
    if (source == nullptr)
        delete file;
    return source;
}

}  // namespace inkveil::engine
