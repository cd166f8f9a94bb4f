// The deflate stream of small parts inflates to exactly the bytes given, whatever they hold.
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <random>
#include <string>

#include "engine/package/quick_deflate.h"

namespace inkveil::testing {

using inkveil::engine::kQuickDeflateMaxBytes;
using inkveil::engine::QuickDeflate;

namespace {

std::string Inflated(const std::string& packed, std::size_t size) {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    std::string bytes(size, '\0');
    std::size_t got = 0;
    const auto result = libdeflate_deflate_decompress(decompressor, packed.data(), packed.size(),
                                                      bytes.data(), bytes.size(), &got);
    libdeflate_free_decompressor(decompressor);
    EXPECT_EQ(result, LIBDEFLATE_SUCCESS);
    bytes.resize(got);
    return bytes;
}

TEST(QuickDeflate, InflatesToTheBytesGiven) {
    std::mt19937 random(7);
    const auto noise = [&](std::size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        return bytes;
    };
    std::string everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte += static_cast<char>(c);
    std::string markup;
    while (markup.size() < 40000)
        markup += "<w:p><w:r><w:t xml:space=\"preserve\">第 " + std::to_string(markup.size()) +
                  " 节</w:t></w:r></w:p>";
    // A block repeated just within and just beyond the window, and runs longer than the
    // longest match.
    const std::string block = noise(300);
    const std::string farApart = block + noise(32768 - 300) + block + noise(2) + block;
    const struct {
        const char* What;
        std::string Bytes;
    } cases[] = {
        {"empty", ""},
        {"one byte", "a"},
        {"shorter than a match", "abc"},
        {"one match long", "abcd"},
        {"every byte value", everyByte + everyByte + everyByte},
        {"noise", noise(5000)},
        {"runs", std::string(1000, 'x') + std::string(259, 'y') + std::string(258, 'z') + "x"},
        {"markup", markup},
        {"far apart", farApart},
        {"the largest input", noise(100) + std::string(kQuickDeflateMaxBytes - 100, ' ')},
    };
    for (const auto& tested : cases) {
        const std::string packed = QuickDeflate(tested.Bytes);
        EXPECT_EQ(Inflated(packed, tested.Bytes.size()), tested.Bytes) << tested.What;
    }
    // Markup deflates to a fraction of its size; noise to barely more than its own.
    EXPECT_LT(QuickDeflate(markup).size(), markup.size() / 5);
    EXPECT_LT(QuickDeflate(noise(5000)).size(), 5000 * 9 / 8 + 8);
    EXPECT_THROW(QuickDeflate(std::string(kQuickDeflateMaxBytes + 1, ' ')), std::length_error);
}

}  // namespace
}  // namespace inkveil::testing
