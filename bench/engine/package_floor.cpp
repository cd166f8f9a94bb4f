/*
 * Measures what saving a ZIP package costs by replacing it with a fresh copy of itself, and adds
 * up entry sizes. The rewrite and the copy share one template that opens the source, builds the
 * new archive beside it, closes, flushes and renames. They differ only in the callback that
 * supplies each entry's data: inflated bytes in memory, or a reference to the stored bytes in the
 * source.
 */
#include "package_floor.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace inkveil::bench {
namespace {

// Owns one libzip handle. Destroying it without Close() discards pending changes, so an exception
// on the way leaves the package untouched.
class Archive {
  public:
    Archive(const std::filesystem::path& path, int flags) {
        int error = 0;
        handle_ = zip_open(path.c_str(), flags, &error);
        if (handle_ == nullptr) {
            throw std::runtime_error("cannot open " + path.string());
        }
    }
    ~Archive() {
        if (handle_ != nullptr) {
            zip_discard(handle_);
        }
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    zip_t* Handle() const { return handle_; }
    void Close() {
        // A failed zip_close keeps the handle alive, so its error text can still be read and the
        // destructor still has to discard it.
        if (zip_close(handle_) != 0) {
            throw std::runtime_error(std::string("cannot write: ") + zip_strerror(handle_));
        }
        // After a successful close libzip has freed the handle; clearing it keeps the destructor
        // from discarding it again.
        handle_ = nullptr;
    }

  private:
    zip_t* handle_ = nullptr;
};

void Flush(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        throw std::runtime_error("cannot flush " + path.string());
    }
    ::close(fd);
}

// Writes the package again through add(out, source, index), then puts it in place.
template <typename AddEntry>
void WriteAgain(const std::filesystem::path& file, AddEntry add) {
    // For report.docx this is ~report.docx.tmp in the same folder, so the rename below stays
    // within one file system.
    const auto temporary = file.parent_path() / ("~" + file.filename().string() + ".tmp");
    // Declared before out, so it is destroyed after it: libzip reads entry data only when out
    // closes, and copied entries are read from this archive then.
    Archive source(file, ZIP_RDONLY);
    Archive out(temporary, ZIP_CREATE | ZIP_TRUNCATE);
    const zip_int64_t count = zip_get_num_entries(source.Handle(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(source.Handle(), static_cast<zip_uint64_t>(i), 0, &stat);
        zip_source_t* data = add(out.Handle(), source.Handle(), static_cast<zip_uint64_t>(i), stat);
        // On success the archive takes over data; on failure it still belongs to this function,
        // hence the free below.
        const zip_int64_t added = zip_file_add(out.Handle(), stat.name, data, ZIP_FL_ENC_GUESS);
        if (added < 0) {
            zip_source_free(data);
            throw std::runtime_error("cannot add " + std::string(stat.name));
        }
        zip_set_file_compression(out.Handle(), static_cast<zip_uint64_t>(added),
                                 static_cast<zip_int32_t>(stat.comp_method), 0);
    }
    out.Close();
    // The contents must reach the disk before the rename, or a crash could leave the package's
    // name on an incomplete file.
    Flush(temporary);
    std::filesystem::rename(temporary, file);
}

}  // namespace

void RewritePackage(const std::filesystem::path& file) {
    WriteAgain(file, [](zip_t* out, zip_t* source, zip_uint64_t index, const zip_stat_t& stat) {
        // malloc(0) may return null, so an empty entry gets one byte.
        void* bytes = std::malloc(stat.size == 0 ? 1 : stat.size);
        zip_file_t* entry = zip_fopen_index(source, index, 0);
        const zip_int64_t read = entry ? zip_fread(entry, bytes, stat.size) : -1;
        if (entry) {
            zip_fclose(entry);
        }
        // An entry that did not open counts as -1 bytes read, so this test catches it along with
        // short reads.
        if (read != static_cast<zip_int64_t>(stat.size)) {
            std::free(bytes);
            throw std::runtime_error("cannot read " + std::string(stat.name));
        }
        // The final 1 hands the buffer to libzip, which releases it with free; that is why it
        // comes from malloc.
        return zip_source_buffer(out, bytes, stat.size, 1);
    });
}

void CopyPackage(const std::filesystem::path& file) {
    WriteAgain(file, [](zip_t* out, zip_t* source, zip_uint64_t index, const zip_stat_t&) {
        // Start 0 and length -1 take the whole entry.
        return zip_source_zip(out, source, index, ZIP_FL_COMPRESSED, 0, -1);
    });
}

PackageFacts DescribePackage(const std::filesystem::path& file) {
    Archive archive(file, ZIP_RDONLY);
    PackageFacts facts;
    const zip_int64_t count = zip_get_num_entries(archive.Handle(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive.Handle(), static_cast<zip_uint64_t>(i), 0, &stat);
        const std::string name = stat.name;
        // Checked first, so an .xml entry under word/media/ counts as XML. XML keeps the maximum
        // and media the sum: parts of 400 and 900 bytes give 900, two images of 400 and 900 give
        // 1300.
        if (name.ends_with(".xml") || name.ends_with(".rels")) {
            facts.largestXmlPart = std::max<std::uint64_t>(facts.largestXmlPart, stat.size);
        } else if (name.starts_with("word/media/")) {
            facts.media += stat.size;
        }
    }
    return facts;
}

}  // namespace inkveil::bench
