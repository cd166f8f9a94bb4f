// The block ends of a deflate stream, found by decoding only its codes (where a large main part
// is spliced): for the streams zlib makes of any bytes, at every level, strategy and flush, they
// are exactly the ends zlib's inflater stops at; any bytes taken as a stream are read without
// reading past them, and when zlib inflates them to their end the ends agree too. The start of
// the last blocks, found from the end back, need not be one of those ends (bits inside a block,
// a stored block's bytes say, can decode so from there on): a splice of such a stream at an
// element put into the bytes, when it says it is proven without being inflated whole, inflates
// to exactly the patched bytes, with the size and CRC-32 it declares.
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/package/deflate_splice.h"
#include "engine/xml/xml_patch.h"

namespace {

using inkveil::engine::DeflateBlockEnd;

constexpr std::size_t kMaxInflated = 4 << 20;

// zlib's block ends of a raw stream and the bytes it inflates to; nothing unless the stream
// ends (final block) exactly at its last byte within kMaxInflated bytes.
struct Inflated {
    std::vector<DeflateBlockEnd> Ends;
    std::uint64_t Size = 0;
    std::string Bytes;
};
std::optional<Inflated> InflatedByZlib(std::string_view packed) {
    z_stream in{};
    if (inflateInit2(&in, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    std::string out(kMaxInflated, '\0');
    in.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    in.avail_in = static_cast<uInt>(packed.size());
    in.next_out = reinterpret_cast<Bytef*>(out.data());
    in.avail_out = static_cast<uInt>(out.size());
    Inflated result;
    int status = Z_OK;
    while (status == Z_OK) {
        status = inflate(&in, Z_BLOCK);
        if (status == Z_OK && (in.data_type & 128) != 0 && (in.data_type & 64) == 0) {
            result.Ends.push_back(
                {static_cast<std::uint64_t>(in.total_in) * 8 - (in.data_type & 7), in.total_out});
        }
    }
    result.Size = in.total_out;
    out.resize(in.total_out);
    result.Bytes = std::move(out);
    const bool whole = status == Z_STREAM_END && in.avail_in == 0;
    inflateEnd(&in);
    if (!whole)
        return std::nullopt;
    return result;
}

void Expect(std::string_view packed, const Inflated& expected, const char* what) {
    const auto found = inkveil::engine::FindBlockEnds(packed, expected.Size);
    bool same = found.has_value() && found->size() == expected.Ends.size();
    for (std::size_t i = 0; same && i < expected.Ends.size(); ++i)
        same = (*found)[i].Bit == expected.Ends[i].Bit && (*found)[i].Out == expected.Ends[i].Out;
    if (!same) {
        std::fprintf(stderr, "block_ends_fuzzer: %s: %zu block ends expected, %s\n", what,
                     expected.Ends.size(),
                     found ? (std::to_string(found->size()) + " found, or at other places").c_str()
                           : "none found");
        std::abort();
    }
    // Found from the end back, the start of the last blocks is looked for on any stream.
    (void)inkveil::engine::FindLastBlocksStart(packed, expected.Bytes, expected.Size);
    // Of another size, the stream is not one this reads.
    if (inkveil::engine::FindBlockEnds(packed, expected.Size + 1)) {
        std::fprintf(stderr, "block_ends_fuzzer: %s: accepted at a size one byte larger\n", what);
        std::abort();
    }
}

// Raw deflate of text as level, strategy and flushes every flushEvery bytes of kind flush make.
std::string Deflated(std::string_view text, int level, int strategy, std::size_t flushEvery,
                     int flush) {
    z_stream out{};
    if (deflateInit2(&out, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) != Z_OK)
        return std::string();
    std::string packed(deflateBound(&out, static_cast<uLong>(text.size())) + 64 +
                           (text.size() / flushEvery + 1) * 16,
                       '\0');
    out.next_out = reinterpret_cast<Bytef*>(packed.data());
    out.avail_out = static_cast<uInt>(packed.size());
    for (std::size_t at = 0; at < text.size() || at == 0; at += flushEvery) {
        const std::size_t piece = std::min(flushEvery, text.size() - std::min(at, text.size()));
        out.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
        out.avail_in = static_cast<uInt>(piece);
        const bool last = at + piece >= text.size();
        if (deflate(&out, last ? Z_FINISH : flush) == Z_STREAM_ERROR) {
            deflateEnd(&out);
            return std::string();
        }
        if (last)
            break;
    }
    packed.resize(out.total_out);
    deflateEnd(&out);
    return packed;
}

// The bytes, made long enough to be spliced (each copy told apart), with a section's properties
// put in at a place from the hash, deflated so and spliced there: what is proven inflates so.
void Splice(std::string_view bytes, std::uint32_t hash, int level, int strategy,
            std::size_t flushEvery, int flush) {
    std::string text;
    for (unsigned copy = 0; text.size() < (160u << 10) && copy < 64; ++copy) {
        text += std::to_string(copy * 7919);
        text.append(bytes);
    }
    const std::size_t at = (hash >> 3) % (text.size() + 1);
    const std::string element = "<w:sectPr/>";
    text.insert(at, element);
    const std::string packed = Deflated(text, level, strategy, flushEvery, flush);
    if (packed.empty())
        return;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    using inkveil::engine::XmlPatch;
    const std::vector<XmlPatch> patches = {{XmlPatch::Kind::ReplaceElement, at, "w:sectPr",
                                            "<w:sectPr><w:headerReference r:id=\"rId" +
                                                std::to_string(hash % 1000) + "\"/></w:sectPr>"}};
    const auto located = inkveil::engine::LocatePatches(text, 0, patches);
    if (!located)
        return;
    std::string expected = text;
    inkveil::engine::ApplyPatches(expected, *located);
    static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for (const bool atHand : {false, true}) {
        const auto spliced =
            atHand ? inkveil::engine::SpliceDeflateStream(std::string(packed), text, crc, patches)
                   : inkveil::engine::SpliceDeflateStream(packed, text.size(), crc, patches);
        if (!spliced || !spliced->Proven)
            continue;
        std::string inflated(expected.size(), '\0');
        const bool same =
            libdeflate_deflate_decompress(decompressor, spliced->Packed.data(),
                                          spliced->Packed.size(), inflated.data(), inflated.size(),
                                          nullptr) == LIBDEFLATE_SUCCESS &&
            inflated == expected && spliced->Size == expected.size() &&
            spliced->Crc ==
                static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(expected.data()),
                                                 static_cast<uInt>(expected.size())));
        if (!same) {
            std::fprintf(stderr,
                         "block_ends_fuzzer: a splice (%s) proven but not as intended, at %zu of "
                         "%zu bytes\n",
                         atHand ? "original at hand" : "inflated again", at, text.size());
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The bytes as a stream of their own.
    if (const auto inflated = InflatedByZlib(bytes))
        Expect(bytes, *inflated, "the bytes as a stream");
    else {
        (void)inkveil::engine::FindBlockEnds(bytes, size * 4);
        (void)inkveil::engine::FindLastBlocksStart(bytes, bytes, size / 2);
    }

    // The stream zlib makes of them: level, strategy and the places of flushes from a hash of
    // the first bytes and the size (the seeds, documents, all begin alike), the rest deflated.
    if (size < 4)
        return 0;
    std::uint32_t hash = static_cast<std::uint32_t>(size) * 2654435761u;
    for (std::size_t i = 0; i < 4; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    const int level = static_cast<int>(hash % 10);
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    const int strategy = strategies[(hash >> 4) % 5];
    const std::size_t flushEvery = 1 + ((hash >> 8) & 0xFF) * 97;
    const unsigned flushKind = (hash >> 16) % 3;
    const int flush = flushKind == 0 ? Z_SYNC_FLUSH : flushKind == 1 ? Z_FULL_FLUSH : Z_BLOCK;
    const std::string_view text = bytes.substr(4);
    const std::string packed = Deflated(text, level, strategy, flushEvery, flush);
    if (packed.empty())
        return 0;
    const auto inflated = InflatedByZlib(packed);
    if (!inflated || inflated->Size != text.size()) {
        std::fprintf(stderr, "block_ends_fuzzer: zlib's own stream does not inflate back\n");
        std::abort();
    }
    Expect(packed, *inflated, "zlib's stream");
    Splice(text, hash, level, strategy, std::max<std::size_t>(flushEvery, 512), flush);
    return 0;
}
