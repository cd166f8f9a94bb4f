/*
 * Lets libzip read a document that is already open, through a callback source instead of a path.
 * NewZipInputFile passes a heap-allocated InputFile to libzip as the callback state, and libzip
 * then sends commands that Dispatch forwards to Handle. Seek, tell and read share one position,
 * and failures are left in error_ for libzip to fetch with ZIP_SOURCE_ERROR. Once the source
 * exists, libzip owns the InputFile and ends it with ZIP_SOURCE_FREE.
 */
#include "engine/package/zip_input_file.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/document_file.h"

namespace inkveil::engine {
namespace {

class InputFile {
  public:
    explicit InputFile(const platform::DocumentFile& file) : file_(file), size_(file.Size()) {
        zip_error_init(&error_);
    }
    ~InputFile() { zip_error_fini(&error_); }

    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            case ZIP_SOURCE_OPEN:
                position_ = 0;
                return 0;
            case ZIP_SOURCE_READ:
                return Read(data, length);
            case ZIP_SOURCE_CLOSE:
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
                if (stat == nullptr)
                    return -1;
                zip_stat_init(stat);
                stat->size = size_;
                // libzip uses only the stat fields flagged in valid, so the size would be ignored
                // without this bit.
                stat->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_SEEK: {
                const zip_int64_t offset =
                    zip_source_seek_compute_offset(position_, size_, data, length, &error_);
                if (offset < 0)
                    return -1;
                position_ = static_cast<zip_uint64_t>(offset);
                return 0;
            }
            case ZIP_SOURCE_TELL:
                return static_cast<zip_int64_t>(position_);
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&error_, data, length);
            case ZIP_SOURCE_FREE:
                // Allowed only because the object came from new; no member may be touched after
                // it.
                delete this;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return ZIP_SOURCE_SUPPORTS_SEEKABLE;
            default:
                zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

  private:
    // With size_ 100 and position_ 90, a request for 64 bytes is cut to 10; at or past the end it
    // becomes 0, which libzip takes as the end of the file.
    zip_int64_t Read(void* data, zip_uint64_t length) {
        // The size stands as it was at open: bytes written on afterwards are none of this
        // document's.
        const zip_uint64_t count = position_ >= size_ ? 0 : std::min(length, size_ - position_);
        // The caller is a C library, so an exception must become an error code here and not pass
        // through it.
        try {
            const std::size_t got = file_.ReadAt(position_, data, static_cast<std::size_t>(count));
            position_ += got;
            return static_cast<zip_int64_t>(got);
        } catch (const std::exception&) {
            zip_error_set(&error_, ZIP_ER_READ, errno);
            return -1;
        }
    }

    const platform::DocumentFile& file_;
    zip_uint64_t size_;
    zip_uint64_t position_ = 0;
    zip_error_t error_;
};

zip_int64_t Dispatch(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<InputFile*>(state)->Handle(data, length, command);
}

}  // namespace

zip_source* NewZipInputFile(const platform::DocumentFile& file, zip_error* error) {
    auto* input = new (std::nothrow) InputFile(file);
    if (input == nullptr) {
        zip_error_set(error, ZIP_ER_MEMORY, 0);
        return nullptr;
    }
    zip_source* source = zip_source_function_create(Dispatch, input, error);
    // A failed create has not taken over the state, so no ZIP_SOURCE_FREE will come and the object
    // is freed here.
    if (source == nullptr)
        delete input;
    return source;
}

}  // namespace inkveil::engine
