// The quick deflater of small parts: whatever the bytes, its stream inflates to exactly them,
// and never grows far beyond them.
#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/package/quick_deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data),
                                 size < inkveil::engine::kQuickDeflateMaxBytes
                                     ? size
                                     : inkveil::engine::kQuickDeflateMaxBytes);
    const std::string packed = inkveil::engine::QuickDeflate(bytes);
    // A fixed-code literal takes at most 9 bits; the block's header and end at most 3 bytes.
    if (packed.size() > bytes.size() * 9 / 8 + 4) {
        std::fprintf(stderr, "deflate_fuzzer: %zu bytes became %zu\n", bytes.size(), packed.size());
        std::abort();
    }
    static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    std::string inflated(bytes.size(), '\0');
    std::size_t got = 0;
    const auto result = libdeflate_deflate_decompress(decompressor, packed.data(), packed.size(),
                                                      inflated.data(), inflated.size(), &got);
    if (result != LIBDEFLATE_SUCCESS || got != bytes.size() || inflated != bytes) {
        std::fprintf(stderr, "deflate_fuzzer: the stream of %zu bytes does not inflate to them\n",
                     bytes.size());
        std::abort();
    }
    return 0;
}
