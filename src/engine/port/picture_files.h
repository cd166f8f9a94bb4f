// The picture files an application inserts, read once: a batch puts the same picture into
// every header of every document. The file is read again when its size or time has changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/image/image_info.h"

namespace inkveil::engine {

struct PictureFile {
    std::shared_ptr<const std::string> Bytes;
    ImageInfo Image;
};

class PictureFiles {
  public:
    // Throws word::AutomationError for a missing, unreadable or unknown picture.
    const PictureFile& Read(const std::string& fileName);

  private:
    // The last file read: a batch inserts one picture.
    std::string fileName_;
    std::uintmax_t size_ = 0;
    std::filesystem::file_time_type modified_;
    PictureFile picture_;
};

}  // namespace inkveil::engine
