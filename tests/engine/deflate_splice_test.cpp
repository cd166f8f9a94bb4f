// A large part's stored deflate stream spliced around the changed places: the new stream
// inflates to the patched bytes with the CRC-32 it declares, whatever the block layout and the
// bit position of the block boundaries, and a stream that does not inflate gives nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/package/deflate_splice.h"
#include "engine/package/zip_archive.h"
#include "engine/xml/xml_patch.h"
#include "platform/document_file.h"
#include "support/scratch_folder.h"

namespace inkveil::testing {

using inkveil::engine::AppendEmptyBlocksThen;
using inkveil::engine::ApplyPatches;
using inkveil::engine::InflatesAsDeclared;
using inkveil::engine::LocatePatches;
using inkveil::engine::SplicedAsIntended;
using inkveil::engine::SpliceDeflateStream;
using inkveil::engine::SpliceLayout;
using inkveil::engine::SpliceTail;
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
            EXPECT_TRUE(spliced->Proven);
            // The stored stream is kept but for a block or two around the change.
            if (c.Level == 6 && c.Patched.size() == 1) {
                EXPECT_LT(spliced->Packed.size(), packed.size() + packed.size() / 20);
            }
        }
    }
}

// Where zlib's inflater ends each block but the last of a raw stream of size bytes.
std::vector<engine::DeflateBlockEnd> ZlibBlockEnds(const std::string& packed, std::size_t size) {
    std::vector<engine::DeflateBlockEnd> ends;
    z_stream in{};
    EXPECT_EQ(inflateInit2(&in, -MAX_WBITS), Z_OK);
    std::string out(size, '\0');
    in.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    in.avail_in = static_cast<uInt>(packed.size());
    in.next_out = reinterpret_cast<Bytef*>(out.data());
    in.avail_out = static_cast<uInt>(out.size());
    for (int status = Z_OK; status == Z_OK;) {
        status = inflate(&in, Z_BLOCK);
        if (status == Z_OK && (in.data_type & 128) != 0 && (in.data_type & 64) == 0) {
            ends.push_back(
                {static_cast<std::uint64_t>(in.total_in) * 8 - (in.data_type & 7), in.total_out});
        }
    }
    inflateEnd(&in);
    return ends;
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
        const std::vector<engine::DeflateBlockEnd> expected = ZlibBlockEnds(packed, text.size());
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

// About size bytes of pseudo-random words, other ones for another seed.
std::string TextOf(std::size_t size, std::uint32_t seed) {
    static const char* const kWords[] = {"<w:p>",   "minutes", "of",    "the",   "</w:p>",
                                         "meeting", "agreed",  "dates", "<w:r>", "budget"};
    std::string text;
    while (text.size() < size) {
        seed = seed * 1664525u + 1013904223u;
        text += kWords[(seed >> 16) % std::size(kWords)];
        text += static_cast<char>('a' + (seed >> 8) % 26);
    }
    return text;
}

void Flip(std::string& bytes, std::size_t at, unsigned bits) {
    bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) ^ bits);
}

// Raw deflate of bytes after dictionary, the low bits of its first byte given (the bits of
// the stream before it), ended as flush ends it.
std::string DeflateAfter(const std::string& bytes, std::string_view dictionary, unsigned lowBits,
                         unsigned char low, int flush) {
    z_stream out{};
    EXPECT_EQ(deflateInit2(&out, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    if (!dictionary.empty()) {
        deflateSetDictionary(&out, reinterpret_cast<const Bytef*>(dictionary.data()),
                             static_cast<uInt>(dictionary.size()));
    }
    if (lowBits > 0)
        deflatePrime(&out, static_cast<int>(lowBits), low & ((1 << lowBits) - 1));
    std::string packed(deflateBound(&out, static_cast<uLong>(bytes.size())) + 64, '\0');
    out.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    out.avail_in = static_cast<uInt>(bytes.size());
    out.next_out = reinterpret_cast<Bytef*>(packed.data());
    out.avail_out = static_cast<uInt>(packed.size());
    EXPECT_NE(deflate(&out, flush), Z_STREAM_ERROR);
    packed.resize(out.total_out);
    deflateEnd(&out);
    return packed;
}

// A stored stream of three pieces whose blocks end between them, at bits that are not byte
// boundaries, and a splice of it made as the splice makes one: the stored bits up to the first
// end, the middle piece as it becomes deflated anew after the 32 KiB before it, then empty
// blocks up to the bit of a byte the second end is at and the stored bits from there (or, with
// no tail, the middle piece deflated to the stream's end).
struct Splice {
    std::string Head, Region, Tail;
    std::string Stored;
    std::uint64_t First = 0, Second = 0;  // the block ends between the pieces
    std::string Middle;                   // what the middle piece becomes
    std::string Stream;

    Splice(std::string head, std::string region, std::string tail, std::string middle)
        : Head(std::move(head)),
          Region(std::move(region)),
          Tail(std::move(tail)),
          Middle(std::move(middle)) {
        z_stream out{};
        EXPECT_EQ(deflateInit2(&out, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        Stored.assign(Head.size() + Region.size() + Tail.size() + 1024, '\0');
        out.next_out = reinterpret_cast<Bytef*>(Stored.data());
        out.avail_out = static_cast<uInt>(Stored.size());
        const auto piece = [&](const std::string& bytes, int flush) {
            out.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
            out.avail_in = static_cast<uInt>(bytes.size());
            EXPECT_NE(deflate(&out, flush), Z_STREAM_ERROR);
            unsigned pending = 0;
            int bits = 0;
            deflatePending(&out, &pending, &bits);
            return std::uint64_t{out.total_out} * 8 + static_cast<unsigned>(bits);
        };
        First = piece(Head, Z_BLOCK);
        Second = piece(Region, Tail.empty() ? Z_FINISH : Z_BLOCK);
        if (!Tail.empty())
            piece(Tail, Z_FINISH);
        Stored.resize(out.total_out);
        deflateEnd(&out);
        Stream = Make(Dictionary(), Tail.empty() ? Z_FINISH : Z_SYNC_FLUSH);
    }

    std::string_view Dictionary() const {
        return std::string_view(Head).substr(Head.size() - (32 << 10));
    }
    std::size_t TailFrom() const { return static_cast<std::size_t>(Second / 8) + 1; }

    // The splice with its middle deflated after dictionary and ended by flush.
    std::string Make(std::string_view dictionary, int flush) const {
        const auto at = static_cast<std::size_t>(First / 8);
        std::string stream = Stored.substr(0, at);
        stream += DeflateAfter(Middle, dictionary, First % 8,
                               static_cast<unsigned char>(Stored[at]), flush);
        if (!Tail.empty()) {
            engine::AppendEmptyBlocksThen(stream, Second % 8,
                                          static_cast<unsigned char>(Stored[Second / 8]));
            stream += Stored.substr(TailFrom());
        }
        return stream;
    }

    // The splice to the stream's end with its middle deflated on its own (after dictionary
    // all the same, to make one that refers back past its start) behind an empty stored block.
    std::string MakeAlone(std::string_view dictionary = {}) const {
        const auto at = static_cast<std::size_t>(First / 8);
        std::string stream = Stored.substr(0, at);
        stream +=
            static_cast<char>(static_cast<unsigned char>(Stored[at]) & ((1u << (First % 8)) - 1));
        if (First % 8 + 3 > 8)
            stream += '\0';
        stream += std::string("\0\0\xFF\xFF", 4);
        return stream + DeflateAfter(Middle, dictionary, 0, 0, Z_FINISH);
    }

    SpliceLayout Layout() const {
        SpliceLayout layout;
        layout.StartBit = First;
        layout.StartByte = static_cast<unsigned char>(Stored[First / 8]);
        layout.Dictionary = Dictionary();
        layout.Middle = Middle;
        if (!Tail.empty()) {
            SpliceTail& rest = layout.Rest.emplace();
            rest.StoredBit = Second;
            rest.StoredByte = static_cast<unsigned char>(Stored[Second / 8]);
            rest.Bytes = Stored.size() - TailFrom();
            rest.Crc = static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(Stored.data() + TailFrom()),
                      static_cast<uInt>(rest.Bytes)));
            rest.Bit = (Stream.size() - rest.Bytes - 1) * 8 + Second % 8;
            rest.Window = std::string_view(Region).substr(Region.size() - (32 << 10));
        }
        return layout;
    }
};

// The check of a splice without inflating what it keeps: a splice made as it should be passes;
// each fault a splice could have (in its new blocks, where the stored bits go on, the window
// either is decoded after, the bits kept on either side) fails it, so that the stream is then
// inflated whole before it is written, or the part written whole.
TEST(DeflateSpliceTest, ASpliceIsCheckedWithoutInflatingWhatItKeeps) {
    const std::string head = TextOf(200 << 10, 1), region = TextOf(100 << 10, 2),
                      tail = TextOf(150 << 10, 3);
    std::string changed = region;
    changed.replace(1000, 10, "<w:sectPr><w:headerReference r:id=\"rId9\"/></w:sectPr>");
    const Splice splice(head, region, tail, changed);
    ASSERT_NE(splice.First % 8, 0u);
    ASSERT_NE(splice.Second % 8, 0u);
    ASSERT_TRUE(Inflate(splice.Stream, head.size() + changed.size() + tail.size()) ==
                head + changed + tail);
    EXPECT_TRUE(SplicedAsIntended(splice.Stream, splice.Layout()));

    std::string elsewhere = changed;  // intended, but not what the new blocks inflate to
    Flip(elsewhere, elsewhere.size() / 2, 1);
    std::string otherWindow(splice.Layout().Rest->Window);
    Flip(otherWindow, 100, 1);
    const std::size_t middleAt = static_cast<std::size_t>(splice.First / 8);
    const std::size_t tailAt = splice.Stream.size() - splice.Layout().Rest->Bytes;
    struct Fault {
        const char* What;
        std::function<void(std::string& stream, SpliceLayout& layout)> Make;
        bool StillInflates = false;  // a stream changed so inflates as intended all the same
    };
    // Each fault fails the check; a stream it changes does not inflate to the intended bytes
    // either, so that the whole inflate that follows a failed check refuses it too.
    const auto expectRefused = [](const Fault& fault, const std::string& good,
                                  const SpliceLayout& goodLayout, const std::string& intended) {
        SCOPED_TRACE(fault.What);
        std::string stream = good;
        SpliceLayout layout = goodLayout;
        fault.Make(stream, layout);
        EXPECT_FALSE(SplicedAsIntended(stream, layout));
        if (stream != good && !fault.StillInflates) {
            std::string buffer;
            EXPECT_FALSE(InflatesAsDeclared({stream, intended.size(), Crc(intended)}, buffer));
        }
    };
    const Fault faults[] = {
        {"a bit of the new blocks flipped",
         [&](std::string& stream, SpliceLayout&) { Flip(stream, middleAt + 3000, 0x08); }},
        {"a byte of the new blocks lost",
         [&](std::string& stream, SpliceLayout& layout) {
             stream.erase(middleAt + 3000, 1);
             layout.Rest->Bit -= 8;
         }},
        {"the new blocks made after another window",
         [&](std::string& stream, SpliceLayout&) {
             stream =
                 splice.Make(std::string_view(head).substr(head.size() - (32 << 10) - 7, 32 << 10),
                             Z_SYNC_FLUSH);
         }},
        {"the new blocks inflated after another window",
         [&](std::string&, SpliceLayout& layout) {
             layout.Dictionary = std::string_view(head).substr(0, 32 << 10);
         }},
        {"the new blocks inflate to other bytes than intended",
         [&](std::string&, SpliceLayout& layout) { layout.Middle = elsewhere; }},
        {"the new blocks end the stream",
         [&](std::string& stream, SpliceLayout& layout) {
             stream = splice.Make(splice.Dictionary(), Z_FINISH);
             layout.Rest->Bit = (stream.size() - layout.Rest->Bytes - 1) * 8 + splice.Second % 8;
         }},
        {"a bit before the new blocks changed",
         [&](std::string& stream, SpliceLayout&) { Flip(stream, middleAt, 0x01); }},
        {"the block before the stored bits marked the last",
         [&](std::string& stream, SpliceLayout& layout) {
             // The last block before them starts where the one before it ends.
             std::uint64_t before = 0;
             for (const auto& at : ZlibBlockEnds(stream, head.size() + changed.size()))
                 before = at.Bit < layout.Rest->Bit ? at.Bit : before;
             ASSERT_GT(before, splice.First);
             Flip(stream, static_cast<std::size_t>(before / 8), 1u << (before % 8));
         }},
        {"the stored bits a byte later than the new blocks end",
         [&](std::string& stream, SpliceLayout& layout) {
             stream.insert(tailAt, 1, stream[tailAt - 1]);
             layout.Rest->Bit += 8;
         }},
        {"the stored bits a byte earlier than the new blocks end",
         [&](std::string& stream, SpliceLayout& layout) {
             stream.erase(tailAt - 2, 1);
             layout.Rest->Bit -= 8;
         }},
        {"the stored bits at another bit of their byte",
         [&](std::string&, SpliceLayout& layout) { layout.Rest->Bit += 1; }},
        {"a stored bit after the new blocks changed",
         [&](std::string& stream, SpliceLayout&) { Flip(stream, stream.size() - 100, 0x20); }},
        {"a stored bit in the byte the new blocks end in changed",
         [&](std::string& stream, SpliceLayout&) { Flip(stream, tailAt - 1, 0x80); }},
        {"the stored bits decoded after another window than their own",
         [&](std::string&, SpliceLayout& layout) { layout.Rest->Window = otherWindow; }},
        {"the stored stream's last byte lost",
         [&](std::string& stream, SpliceLayout&) { stream.pop_back(); }},
    };
    for (const Fault& fault : faults)
        expectRefused(fault, splice.Stream, splice.Layout(), head + changed + tail);

    // A change less than 32 KiB before the stored bits go on: they refer back to bytes that are
    // no longer there, and inflate to others.
    std::string late = region;
    late.replace(region.size() - 1000, 10, "<w:sectPr/>");
    const Splice tooClose(head, region, tail, late);
    EXPECT_FALSE(Inflate(tooClose.Stream, head.size() + late.size() + tail.size()) ==
                 head + late + tail);
    EXPECT_FALSE(SplicedAsIntended(tooClose.Stream, tooClose.Layout()));

    // The middle piece the last: the new blocks end the stream in its last byte.
    const Splice last(head, region, "", changed);
    ASSERT_TRUE(Inflate(last.Stream, head.size() + changed.size()) == head + changed);
    EXPECT_TRUE(SplicedAsIntended(last.Stream, last.Layout()));
    const Fault lastFaults[] = {
        {"a byte after the stream's end",
         [&](std::string& stream, SpliceLayout&) { stream += '\0'; }, true},
        {"the stream's last byte lost",
         [&](std::string& stream, SpliceLayout&) { stream.pop_back(); }},
        {"the new blocks not the last",
         [&](std::string& stream, SpliceLayout&) {
             stream = last.Make(last.Dictionary(), Z_SYNC_FLUSH);
         }},
        {"stored bits told to follow",
         [&](std::string&, SpliceLayout& layout) { layout.Rest = splice.Layout().Rest; }},
    };
    for (const Fault& fault : lastFaults)
        expectRefused(fault, last.Stream, last.Layout(), head + changed);

    // Or deflated on their own behind an empty stored block, which libdeflate checks alone.
    SpliceLayout alone = last.Layout();
    alone.SelfContained = true;
    const std::string aloneStream = last.MakeAlone();
    ASSERT_TRUE(Inflate(aloneStream, head.size() + changed.size()) == head + changed);
    EXPECT_TRUE(SplicedAsIntended(aloneStream, alone));
    const std::size_t aloneAt = static_cast<std::size_t>(last.First / 8);
    const Fault aloneFaults[] = {
        {"the new blocks refer back past their start",
         [&](std::string& stream, SpliceLayout&) { stream = last.MakeAlone(last.Dictionary()); },
         true},
        {"the stored block the last",
         [&](std::string& stream, SpliceLayout& layout) {
             Flip(stream, aloneAt, 1u << (layout.StartBit % 8));
         }},
        {"the stored block of another type",
         [&](std::string& stream, SpliceLayout& layout) {
             const std::uint64_t bit = layout.StartBit + 1;
             Flip(stream, static_cast<std::size_t>(bit / 8), 1u << (bit % 8));
         }},
        {"the stored block not empty",
         [&](std::string& stream, SpliceLayout& layout) {
             const auto length = static_cast<std::size_t>((layout.StartBit + 10) / 8);
             Flip(stream, length, 0x01);
             Flip(stream, length + 2, 0x01);
         }},
        {"a bit of the new blocks flipped",
         [&](std::string& stream, SpliceLayout&) { Flip(stream, stream.size() - 3000, 0x04); }},
        {"a bit before the new blocks changed",
         [&](std::string& stream, SpliceLayout&) { Flip(stream, aloneAt, 0x01); }},
        {"the new blocks inflate to other bytes than intended",
         [&](std::string&, SpliceLayout& layout) { layout.Middle = elsewhere; }},
        {"a byte after the stream's end",
         [&](std::string& stream, SpliceLayout&) { stream += '\0'; }, true},
        {"the stream's last byte lost",
         [&](std::string& stream, SpliceLayout&) { stream.pop_back(); }},
        {"stored bits told to follow",
         [&](std::string&, SpliceLayout& layout) { layout.Rest = splice.Layout().Rest; }},
    };
    for (const Fault& fault : aloneFaults)
        expectRefused(fault, aloneStream, alone, head + changed);
}

// The boundaries found by decoding the codes alone are checked against the original bytes with
// zlib's inflater: original bytes that are not what the stored stream inflates to around the
// change give no splice.
TEST(DeflateSpliceTest, BoundariesAreCheckedAgainstTheOriginalBytes) {
    for (const double at : {0.5, 0.999}) {
        SCOPED_TRACE(at);
        const std::string text = Text(1 << 20, {at});
        const std::string packed = Deflate(text, 6);
        const auto patches = Patches(text, {0});
        ASSERT_TRUE(SpliceDeflateStream(std::string(packed), text, Crc(text), patches));
        std::string other = text;
        const std::size_t change = patches[0].Offset;
        Flip(other, change + 2000 < other.size() ? change + 2000 : change - 2000, 1);
        EXPECT_FALSE(SpliceDeflateStream(std::string(packed), other, Crc(other), patches));
    }
}

// Bits appended to a string in the order an inflater reads them.
struct BitWriter {
    std::string Bytes;
    std::uint64_t Pending = 0;
    unsigned Count = 0;
    void Put(unsigned value, unsigned bits) {
        Pending |= std::uint64_t{value} << Count;
        Count += bits;
        for (; Count >= 8; Count -= 8, Pending >>= 8)
            Bytes += static_cast<char>(Pending & 0xFF);
    }
    void ToByte() {
        if (Count > 0)
            Put(0, 8 - Count);
    }
};

// A stored block's header from a byte boundary on, the three bits before it given.
std::string StoredLength(std::size_t length) {
    return {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8 & 0xFF),
            static_cast<char>(~length & 0xFF), static_cast<char>(~length >> 8 & 0xFF)};
}

// A part whose last stored block holds, as its bytes, an empty block of dynamic codes and a
// last stored block of the part's end: inflated from the start these are bytes of the part (in
// a comment), but the dynamic block's place, decoded from there on, gives the rest of the part
// and ends at its last byte, so it looks like the start of the stream's last blocks. A splice
// there keeps the outer block's header and writes new blocks into its bytes: it must not be
// taken as proven, and inflated whole it is refused.
TEST(DeflateSpliceTest, AFalseStartOfTheLastBlocksInsideAStoredBlockIsNotTakenAsProven) {
    std::string before = Text(600 << 10, {});
    before.resize(before.rfind("<w:sectPr/>"));
    before += "<!--";
    std::string end;
    while (end.size() < 1500)
        end += "<w:p><w:r><w:t>tail text</w:t></w:r></w:p>";
    end = "-->" + end +
          "<w:sectPr w:n=\"0\"><w:pgSz w:w=\"11906\"/></w:sectPr></w:body></w:document>";
    BitWriter inner;
    // An empty block of dynamic codes, not the last: one literal/length code (end of block) and
    // one distance code, each of one bit, through a code-length code of lengths 1 and 2.
    inner.Put(0, 1);
    inner.Put(2, 2);
    inner.Put(0, 5);
    inner.Put(0, 5);
    inner.Put(14, 4);
    for (int i = 0; i < 18; ++i)
        inner.Put(i == 2 || i == 17 ? 1 : 0, 3);
    for (const auto& [value, bits] : std::vector<std::pair<unsigned, unsigned>>{
             {0, 1}, {1, 1}, {127, 7}, {1, 1}, {106, 7}, {0, 1}, {0, 1}, {1, 1}}) {
        inner.Put(value, bits);
    }
    inner.Put(1, 1);  // then the last block, stored
    inner.Put(0, 2);
    inner.ToByte();
    const std::string payload = inner.Bytes + StoredLength(end.size()) + end;
    const std::string text = before + payload;
    // The bytes before, deflated and flushed to a byte boundary; then the last block, stored.
    std::string packed = DeflateAfter(before, {}, 0, 0, Z_SYNC_FLUSH);
    packed += '\x01';
    packed += StoredLength(payload.size()) + payload;
    ASSERT_EQ(Inflate(packed, text.size()), text);

    const auto patches = Patches(text, {0});
    const auto spliced = SpliceDeflateStream(std::string(packed), text, Crc(text), patches);
    ASSERT_TRUE(spliced.has_value());
    EXPECT_FALSE(spliced->Proven);
    std::string buffer;
    EXPECT_FALSE(InflatesAsDeclared(*spliced, buffer));
}

// A zip archive of entries given as their stored bytes (method 8: a raw deflate stream, 0:
// the bytes), with the inflated bytes' size and CRC-32.
struct RawEntry {
    std::string Name, Stored;
    std::uint16_t Method = 8;
    std::string Bytes;
};
void WriteRawZip(const std::string& path, const std::vector<RawEntry>& entries) {
    std::string zip, directory;
    const auto le = [](std::string& out, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    for (const RawEntry& entry : entries) {
        const std::uint64_t offset = zip.size();
        const std::uint32_t crc = Crc(entry.Bytes);
        const auto fields = [&](std::string& out) {
            le(out, 20, 2);  // version needed
            le(out, 0, 2);   // flags
            le(out, entry.Method, 2);
            le(out, 0, 2);       // time
            le(out, 0x5A21, 2);  // date
            le(out, crc, 4);
            le(out, entry.Stored.size(), 4);
            le(out, entry.Bytes.size(), 4);
            le(out, entry.Name.size(), 2);
            le(out, 0, 2);  // extra
        };
        le(zip, 0x04034b50, 4);
        fields(zip);
        zip += entry.Name + entry.Stored;
        le(directory, 0x02014b50, 4);
        le(directory, 20, 2);  // version made by
        fields(directory);
        le(directory, 0, 2);  // comment
        le(directory, 0, 2);  // disk
        le(directory, 0, 2);  // internal attributes
        le(directory, 0, 4);  // external attributes
        le(directory, offset, 4);
        directory += entry.Name;
    }
    const std::uint64_t at = zip.size();
    zip += directory;
    le(zip, 0x06054b50, 4);
    le(zip, 0, 4);  // disks
    le(zip, entries.size(), 2);
    le(zip, entries.size(), 2);
    le(zip, directory.size(), 4);
    le(zip, at, 4);
    le(zip, 0, 2);  // comment
    std::ofstream(path, std::ios::binary)
        .write(zip.data(), static_cast<std::streamsize>(zip.size()));
}

// A splice is taken as proven only from the very stored bytes a part was inflated from and
// checked at its read, its final block ending at their last byte: bytes read from the file
// again (another program may have written it since) or a stream with bytes after its end are
// not.
TEST(DeflateSpliceTest, OnlyTheStoredBytesAsReadAreVouchedFor) {
    const std::string text = Text(300 << 10, {0.99}), other = Text(400 << 10, {0.5});
    const std::string packed = Deflate(text, 6), otherPacked = Deflate(other, 6);
    // Random bytes stored as they are: a file too large to be held whole.
    std::string noise(5 << 20, '\0');
    std::uint32_t state = 5;
    for (char& c : noise) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    const RawEntry main{"word/document.xml", packed, 8, text};
    const RawEntry second{"word/second.xml", otherPacked, 8, other};
    const RawEntry large{"word/media/noise.bin", noise, 0, noise};
    struct Case {
        const char* Label;
        std::vector<RawEntry> Entries;
        std::vector<std::size_t> Read;  // in turn, before the main part's stored bytes are taken
        bool AsRead;
    };
    const Case cases[] = {
        {"of a file held whole", {main, second}, {0}, true},
        {"kept from the read", {main, second, large}, {0}, true},
        {"read again after another large part", {main, second, large}, {0, 1}, false},
        {"of a part not read", {main, second}, {}, false},
        {"with a byte after the final block", {{main.Name, packed + '\0', 8, text}}, {0}, false},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::string path = folder.Path("a.docx");
        WriteRawZip(path, c.Entries);
        const auto file = platform::DocumentFile::Open(path);
        const auto archive = engine::ZipArchive::Open(*file);
        ASSERT_TRUE(archive);
        for (const std::size_t index : c.Read)
            EXPECT_EQ(archive->Read(index).size(), c.Entries[index].Bytes.size());
        std::string stored;
        bool asRead = !c.AsRead;
        ASSERT_TRUE(archive->TakeStored(0, stored, 1024, &asRead));
        EXPECT_EQ(asRead, c.AsRead);
        EXPECT_TRUE(stored == c.Entries[0].Stored);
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
