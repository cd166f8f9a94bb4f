// The header of a picture file: whatever the bytes, the reader gives nothing or a kind it
// embeds with a size that markup can hold.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/image/image_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto info = inkveil::engine::ReadImageInfo(bytes);
    if (info && (!std::isfinite(info->Width) || !std::isfinite(info->Height) || info->Width <= 0 ||
                 info->Height <= 0 || info->Extension.empty() || info->ContentType.empty())) {
        std::fprintf(stderr, "image_fuzzer: %s of %g x %g\n", info->Extension.c_str(), info->Width,
                     info->Height);
        std::abort();
    }
    return 0;
}
