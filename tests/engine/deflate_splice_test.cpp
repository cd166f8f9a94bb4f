// A large part's stored deflate stream spliced around the changed places: the new stream
// inflates to the patched bytes with the CRC-32 it declares, whatever the block layout and the
// bit position of the block boundaries, and a stream that does not inflate gives nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/package/deflate_splice.h"
#include "engine/xml/xml_patch.h"

namespace inkveil::testing {

using inkveil::engine::AppendEmptyBlocksThen;
using inkveil::engine::ApplyPatches;
using inkveil::engine::InflatesAsDeclared;
using inkveil::engine::LocatePatches;
using inkveil::engine::SpliceDeflateStream;
using inkveil::engine::XmlPatch;

namespace {

// About size bytes of paragraphs of pseudo-random words, with a section's properties at each
// of the given fractions of the text.
std::string Text(std::size_t size, const std::vector<double>& sections) {
    static const char* const kWords[] = {"the",     "committee", "reviewed", "figures", "and",
                                         "agreed",  "schedule",  "phase",    "of",      "budget",
                                         "members", "noted",     "delivery", "dates",   "site"};
    std::string text = "<w:document><w:body>";
    std::uint32_t state = 7;
    std::size_t next = 0;
    while (text.size() < size) {
        if (next < sections.size() &&
            static_cast<double>(text.size()) >= sections[next] * static_cast<double>(size)) {
            text += "<w:p><w:pPr><w:sectPr w:n=\"" + std::to_string(next) +
                    "\"><w:pgSz w:w=\"11906\"/></w:sectPr></w:pPr></w:p>";
            ++next;
        }
        text += "<w:p><w:r><w:t>";
        for (int w = 0; w < 40; ++w) {
            state = state * 1664525u + 1013904223u;
            text += kWords[(state >> 16) % std::size(kWords)];
            text += ' ';
        }
        text += "</w:t></w:r></w:p>";
    }
    return text + "<w:sectPr/></w:body></w:document>";
}

// Raw deflate at a level, with a full flush every flushEvery bytes (0: none), which makes
// byte-aligned boundaries and stored blocks as some writers do.
std::string Deflate(const std::string& text, int level, std::size_t flushEvery = 0,
                    int strategy = Z_DEFAULT_STRATEGY) {
    z_stream out{};
    EXPECT_EQ(deflateInit2(&out, level, Z_DEFLATED, -MAX_WBITS, 8, strategy), Z_OK);
    std::string packed(
        deflateBound(&out, static_cast<uLong>(text.size())) + text.size() / 100 + 1024, '\0');
    out.next_out = reinterpret_cast<Bytef*>(packed.data());
    out.avail_out = static_cast<uInt>(packed.size());
    std::size_t at = 0;
    do {
        const std::size_t piece =
            flushEvery == 0 ? text.size() : std::min(flushEvery, text.size() - at);
        out.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
        out.avail_in = static_cast<uInt>(piece);
        at += piece;
        deflate(&out, at == text.size() ? Z_FINISH : Z_FULL_FLUSH);
    } while (at < text.size());
    packed.resize(out.total_out);
    deflateEnd(&out);
    return packed;
}

std::string Inflate(const std::string& packed, std::size_t size) {
    z_stream in{};
    EXPECT_EQ(inflateInit2(&in, -MAX_WBITS), Z_OK);
    std::string text(size + 1, '\0');
    in.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    in.avail_in = static_cast<uInt>(packed.size());
    in.next_out = reinterpret_cast<Bytef*>(text.data());
    in.avail_out = static_cast<uInt>(text.size());
    const int status = inflate(&in, Z_FINISH);
    text.resize(in.total_out);
    inflateEnd(&in);
    return status == Z_STREAM_END ? text : "(does not inflate)";
}

std::uint32_t Crc(const std::string& text) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// A header reference put into the properties of the sections numbered so.
std::vector<XmlPatch> Patches(const std::string& text, const std::vector<int>& sections) {
    std::vector<XmlPatch> patches;
    for (int n : sections) {
        const std::string marker = "<w:sectPr w:n=\"" + std::to_string(n) + "\">";
        const std::size_t at = text.find(marker);
        EXPECT_NE(at, std::string::npos);
        patches.push_back({XmlPatch::Kind::ReplaceElement, at, "w:sectPr",
                           marker + "<w:headerReference r:id=\"rId" + std::to_string(n) +
                               "\"/><w:pgSz w:w=\"11906\"/></w:sectPr>"});
    }
    return patches;
}

TEST(DeflateSpliceTest, TheSplicedStreamInflatesToThePatchedBytes) {
    struct Case {
        const char* Label;
        int Level;
        std::size_t FlushEvery;
        std::vector<double> Sections;  // where sections' properties are, as fractions
        std::vector<int> Patched;      // which of them change
    };
    const Case cases[] = {
        {"one change near the end", 6, 0, {0.999}, {0}},
        {"one change in the middle", 6, 0, {0.5}, {0}},
        {"one change in the first block", 6, 0, {0.0}, {0}},
        {"two changes close together", 9, 0, {0.40, 0.401}, {0, 1}},
        {"two changes a block apart", 1, 0, {0.30, 0.45}, {0, 1}},
        {"one of three changes", 6, 0, {0.2, 0.5, 0.8}, {1}},
        {"stored blocks and byte-aligned boundaries", 0, 0, {0.6}, {0}},
        {"full flushes", 6, 100000, {0.7}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::string text = Text(3 << 20, c.Sections);
        const std::string packed = Deflate(text, c.Level, c.FlushEvery);
        const auto patches = Patches(text, c.Patched);
        const auto located = LocatePatches(text, 0, patches);
        ASSERT_TRUE(located.has_value());
        std::string expected = text;
        ApplyPatches(expected, *located);

        // Inflating the stored stream again, or with its inflated bytes at hand.
        for (const bool original : {false, true}) {
            SCOPED_TRACE(original ? "original at hand" : "inflated again");
            const auto spliced =
                original ? SpliceDeflateStream(std::string(packed), text, Crc(text), patches)
                         : SpliceDeflateStream(packed, text.size(), Crc(text), patches);
            ASSERT_TRUE(spliced.has_value());
            EXPECT_EQ(spliced->Size, expected.size());
            EXPECT_EQ(spliced->Crc, Crc(expected));
            EXPECT_TRUE(Inflate(spliced->Packed, expected.size()) == expected);
            std::string buffer;
            EXPECT_TRUE(InflatesAsDeclared(*spliced, buffer));
            // The stored stream is kept but for a block or two around the change.
            if (c.Level == 6 && c.Patched.size() == 1) {
                EXPECT_LT(spliced->Packed.size(), packed.size() + packed.size() / 20);
            }
        }
    }
}

// The block ends found by decoding only the codes are those zlib stops at, for blocks of
// every kind; a stream cut short or of another size gives nothing.
TEST(DeflateSpliceTest, BlockEndsAreThoseOfTheInflater) {
    const std::string text = Text(2 << 20, {0.5});
    const std::vector<std::string> streams = {
        Deflate(text, 0),
        Deflate(text, 1),
        Deflate(text, 6),
        Deflate(text, 9, 300000),
        Deflate(text, 6, 0, Z_FIXED),
        Deflate(text, 6, 0, Z_HUFFMAN_ONLY),
    };
    for (const std::string& packed : streams) {
        std::vector<engine::DeflateBlockEnd> expected;
        z_stream in{};
        ASSERT_EQ(inflateInit2(&in, -MAX_WBITS), Z_OK);
        std::string out(text.size(), '\0');
        in.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        in.avail_in = static_cast<uInt>(packed.size());
        in.next_out = reinterpret_cast<Bytef*>(out.data());
        in.avail_out = static_cast<uInt>(out.size());
        for (int status = Z_OK; status == Z_OK;) {
            status = inflate(&in, Z_BLOCK);
            if (status == Z_OK && (in.data_type & 128) != 0 && (in.data_type & 64) == 0) {
                expected.push_back(
                    {static_cast<std::uint64_t>(in.total_in) * 8 - (in.data_type & 7),
                     in.total_out});
            }
        }
        inflateEnd(&in);
        const auto found = engine::FindBlockEnds(packed, text.size());
        ASSERT_TRUE(found.has_value());
        ASSERT_EQ(found->size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ((*found)[i].Bit, expected[i].Bit) << i;
            EXPECT_EQ((*found)[i].Out, expected[i].Out) << i;
        }
        ASSERT_GT(expected.size(), 2u);
        // Asked for the blocks up to a point, the rest are not read.
        const auto some = engine::FindBlockEnds(packed, text.size(), expected[1].Out);
        ASSERT_TRUE(some.has_value());
        std::size_t upTo = 0;
        while (expected[upTo].Out < expected[1].Out)
            ++upTo;
        EXPECT_EQ(some->size(), upTo + 1);
        EXPECT_FALSE(engine::FindBlockEnds(packed, text.size() + 1));
        EXPECT_FALSE(engine::FindBlockEnds(packed.substr(0, packed.size() / 2), text.size()));

        // Found from the end back: a block start of the inflater's (its first block's, or
        // where one before ends) at or before the place asked for; for a change in the last
        // block of blocks of their own codes, that block's start.
        std::vector<engine::DeflateBlockEnd> starts = {{0, 0}};
        starts.insert(starts.end(), expected.begin(), expected.end());
        for (const std::uint64_t atMost : {std::uint64_t{text.size()}, expected.back().Out,
                                           expected.back().Out - 1, std::uint64_t{0}}) {
            const auto last = engine::FindLastBlocksStart(packed, text, atMost);
            if (!last)
                continue;
            EXPECT_LE(last->Out, atMost);
            EXPECT_TRUE(std::any_of(starts.begin(), starts.end(), [&](const auto& start) {
                return start.Bit == last->Bit && start.Out == last->Out;
            })) << last->Bit;
        }
        if (&packed == &streams[2]) {
            const auto last = engine::FindLastBlocksStart(packed, text, text.size());
            ASSERT_TRUE(last.has_value());
            EXPECT_EQ(last->Bit, expected.back().Bit);
            EXPECT_EQ(last->Out, expected.back().Out);
        }
    }
}

// Empty blocks bring a stream that ends on a byte boundary to any bit of a byte, where a
// stream whose first block starts at that bit goes on.
TEST(DeflateSpliceTest, EmptyBlocksEndAtEveryBitOfAByte) {
    const std::string head = "<w:body><w:p>first</w:p>", rest = "<w:p>second</w:p></w:body>";
    for (unsigned lowBits = 0; lowBits < 8; ++lowBits) {
        SCOPED_TRACE(lowBits);
        std::string stream(256, '\0'), next(256, '\0');
        z_stream out{};
        ASSERT_EQ(deflateInit2(&out, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        out.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(head.data()));
        out.avail_in = static_cast<uInt>(head.size());
        out.next_out = reinterpret_cast<Bytef*>(stream.data());
        out.avail_out = static_cast<uInt>(stream.size());
        ASSERT_EQ(deflate(&out, Z_SYNC_FLUSH), Z_OK);
        stream.resize(out.total_out);
        // A stream of its own whose first bits are lowBits zeros.
        ASSERT_EQ(deflateReset(&out), Z_OK);
        ASSERT_EQ(deflatePrime(&out, static_cast<int>(lowBits), 0), Z_OK);
        out.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest.data()));
        out.avail_in = static_cast<uInt>(rest.size());
        out.next_out = reinterpret_cast<Bytef*>(next.data());
        out.avail_out = static_cast<uInt>(next.size());
        ASSERT_EQ(deflate(&out, Z_FINISH), Z_STREAM_END);
        next.resize(out.total_out);
        deflateEnd(&out);

        if (lowBits == 0) {
            stream += next;
        } else {
            AppendEmptyBlocksThen(stream, lowBits, static_cast<unsigned char>(next[0]));
            stream += next.substr(1);
        }
        EXPECT_EQ(Inflate(stream, head.size() + rest.size()), head + rest);
        std::string buffer;
        EXPECT_TRUE(
            InflatesAsDeclared({stream, head.size() + rest.size(), Crc(head + rest)}, buffer));
    }
}

TEST(DeflateSpliceTest, WhatCannotBeSplicedGivesNothing) {
    const std::string text = Text(1 << 20, {0.5});
    const std::string packed = Deflate(text, 6);
    const auto patches = Patches(text, {0});
    // A stream damaged past its first blocks, one cut short, a patch not where it says.
    std::string damaged = packed;
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5A);
    damaged[damaged.size() / 2 + 1] = static_cast<char>(damaged[damaged.size() / 2 + 1] ^ 0xA5);
    const auto broken = SpliceDeflateStream(damaged, text.size(), Crc(text), patches);
    if (broken) {
        std::string buffer;
        EXPECT_FALSE(InflatesAsDeclared(*broken, buffer));
    }
    EXPECT_FALSE(
        SpliceDeflateStream(packed.substr(0, packed.size() / 2), text.size(), Crc(text), patches));
    auto misplaced = patches;
    misplaced[0].Offset += 1;
    EXPECT_FALSE(SpliceDeflateStream(packed, text.size(), Crc(text), misplaced));
    // A stream whose declared CRC-32 is not its own declares a CRC-32 it does not inflate to.
    const auto wrongCrc = SpliceDeflateStream(packed, text.size(), Crc(text) ^ 1, patches);
    ASSERT_TRUE(wrongCrc.has_value());
    std::string buffer;
    EXPECT_FALSE(InflatesAsDeclared(*wrongCrc, buffer));
}

}  // namespace
}  // namespace inkveil::testing
