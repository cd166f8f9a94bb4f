// What an image file is and how large it shows, read from its own header.
#pragma once

#include <optional>
#include <string>

namespace inkveil::engine {

struct ImageInfo {
    std::string Extension;    // of the media part: png, jpeg, gif, bmp, tiff, wmf, emf
    std::string ContentType;  // image/png ...
    double Width = 0;         // points: pixels at the image's resolution (96 dpi when unset)
    double Height = 0;
};

// Nothing when the bytes are no image of a kind the engine embeds, or its size is unreadable.
std::optional<ImageInfo> ReadImageInfo(const std::string& bytes);

}  // namespace inkveil::engine
