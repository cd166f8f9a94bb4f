// The quick deflater of small parts: whatever the bytes, its stream inflates to exactly them,
// and never grows far beyond them; so too for parts deflated one after another (the halves of
// the input), each maybe written after the one before.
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
    static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    const auto check = [&](std::string_view part, const std::string& packed) {
        // A fixed-code literal takes at most 9 bits; the block's header and end at most 3 bytes.
        if (packed.size() > part.size() * 9 / 8 + 4) {
            std::fprintf(stderr, "deflate_fuzzer: %zu bytes became %zu\n", part.size(),
                         packed.size());
            std::abort();
        }
        std::string inflated(part.size(), '\0');
        std::size_t got = 0;
        const auto result = libdeflate_deflate_decompress(
            decompressor, packed.data(), packed.size(), inflated.data(), inflated.size(), &got);
        if (result != LIBDEFLATE_SUCCESS || got != part.size() || inflated != part) {
            std::fprintf(stderr,
                         "deflate_fuzzer: the stream of %zu bytes does not inflate to them\n",
                         part.size());
            std::abort();
        }
    };
    check(bytes, inkveil::engine::QuickDeflate(bytes));
    inkveil::engine::QuickDeflater deflater;
    const std::string_view first = bytes.substr(0, bytes.size() / 2);
    const std::string_view second = bytes.substr(bytes.size() / 2);
    for (const std::string_view part : {first, second, first, bytes})
        check(part, deflater.Deflate(part));
    return 0;
}
