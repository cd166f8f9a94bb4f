// The deflate stream of small parts inflates to exactly the bytes given, whatever they hold.
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <random>
#include <string>
#include <vector>

#include "engine/package/quick_deflate.h"

namespace inkveil::testing {

using inkveil::engine::kQuickDeflateMaxBytes;
using inkveil::engine::kQuickKeptStarts;
using inkveil::engine::kQuickSharedStartBytes;
using inkveil::engine::QuickDeflate;
using inkveil::engine::QuickDeflater;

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

// The parts of one package through one deflater: each part's stream inflates to that part alone,
// whichever starts it shares with the parts before it, however long, and wherever the start
// ends (inside a run a match would have covered, inside a character, just short of a start
// kept or just past it).
TEST(QuickDeflate, EachPartOfASequenceInflatesToItselfWhateverStartItShares) {
    std::mt19937 random(11);
    const auto noise = [&](std::size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        return bytes;
    };
    std::string root = "<?xml version=\"1.0\"?>\r\n<w:hdr";
    for (int n = 0; root.size() < 2 * kQuickSharedStartBytes; ++n)
        root += " xmlns:n" + std::to_string(n) + "=\"urn:example:" + std::to_string(n) + "\"";
    const std::string shape = "<v:shape id=\"PowerPlusWaterMarkObject\" style=\"width:400pt\"/>";
    const std::string header = root + ">" + shape;
    const std::string start(kQuickSharedStartBytes, 'x');
    std::vector<std::string> parts = {
        header + "<w:t>第 1 节</w:t></w:hdr>",
        header + "<w:t>第 2 节</w:t></w:hdr>",                    // shares the header
        header + "<w:t>第 3 节</w:t></w:hdr>",                    // begins with the start kept
        header + "<w:t>第 3 节</w:t></w:hdr>",                    // the same part again
        header,                                                   // the start kept and no more
        header.substr(0, header.size() - 1),                      // one byte short of it
        root.substr(0, kQuickSharedStartBytes - 1) + noise(300),  // shares too little
        start + "y" + start,             // a run ending where the start does
        start + "xyz",                   // the same run one byte longer
        start + "x",                     // and once more
        "第" + header.substr(3) + "第",  // differs inside a character
    };
    // More different starts than are kept, each then again after the others.
    for (std::size_t round = 0; round < 2; ++round) {
        for (std::size_t kind = 0; kind <= kQuickKeptStarts; ++kind) {
            const std::string own = std::to_string(kind) + root;
            parts.push_back(own + noise(20));
            parts.push_back(own + noise(20));
        }
    }
    parts.push_back(header + std::string(kQuickDeflateMaxBytes - header.size(), ' '));
    parts.push_back(header + std::string(kQuickDeflateMaxBytes - header.size(), ' '));
    QuickDeflater deflater;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string packed = deflater.Deflate(parts[i]);
        ASSERT_EQ(Inflated(packed, parts[i].size()), parts[i]) << "part " << i;
        EXPECT_LT(packed.size(), parts[i].size() * 9 / 8 + 4) << "part " << i;
    }
    // An input too large is refused and leaves the deflater usable.
    EXPECT_THROW(deflater.Deflate(std::string(kQuickDeflateMaxBytes + 1, ' ')), std::length_error);
    EXPECT_EQ(Inflated(deflater.Deflate(parts[1]), parts[1].size()), parts[1]);
}

}  // namespace
}  // namespace inkveil::testing
