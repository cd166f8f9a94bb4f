#include "engine/package/deflate_splice.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace inkveil::engine {
namespace {

constexpr std::size_t kWindow = 32 << 10;  // how far back deflate refers
constexpr std::size_t kChunk = 256 << 10;
// What is held of the inflated bytes between the block boundaries around the changes: beyond
// it the part is written whole (changes far apart, or blocks of unusual size).
constexpr std::size_t kMaxHeldBytes = 16 << 20;
// The fastest level: the bytes deflated anew are a block or two, and the rest is as stored.
constexpr int kLevel = 1;

struct Boundary {
    std::uint64_t Bit = 0;  // in the stream
    std::uint64_t Out = 0;  // in the inflated bytes
};

struct Inflater {
    z_stream Stream{};
    bool Open = false;
    Inflater() { Open = inflateInit2(&Stream, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (Open)
            inflateEnd(&Stream);
    }
};

struct Deflater {
    z_stream Stream{};
    bool Open = false;
    Deflater() {
        Open = deflateInit2(&Stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (Open)
            deflateEnd(&Stream);
    }
};

std::uint32_t Crc(std::uint32_t crc, const char* data, std::size_t size) {
    return static_cast<std::uint32_t>(libdeflate_crc32(crc, data, size));
}

// CRC-32 of A followed by B from those of A and B.
std::uint32_t Combined(std::uint32_t a, std::uint32_t b, std::uint64_t sizeOfB) {
    return static_cast<std::uint32_t>(crc32_combine(a, b, static_cast<z_off_t>(sizeOfB)));
}

// Bits in deflate's order: each value's lowest bit first, from the lowest bit of each byte.
class BitWriter {
  public:
    explicit BitWriter(std::string& out) : out_(out) {}
    void Put(unsigned value, unsigned count) {
        bits_ |= static_cast<std::uint64_t>(value) << count_;
        count_ += count;
        while (count_ >= 8) {
            out_ += static_cast<char>(bits_ & 0xFF);
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    unsigned Pending() const { return count_; }
    std::uint64_t PendingBits() const { return bits_; }

  private:
    std::string& out_;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
};

// A block of fixed codes that holds nothing: 10 bits.
void EmptyFixedBlock(BitWriter& bits) {
    bits.Put(0, 1);  // not the last block
    bits.Put(1, 2);  // fixed codes
    bits.Put(0, 7);  // end of block
}

// A block of its own codes that holds nothing: 91 bits. Literal 0 and the end of block have
// codes of one bit, as has distance 0; the code lengths are sent with a code of the symbols
// 1 ("length 1") and 18 ("11 to 138 zeros"), one bit each.
void EmptyDynamicBlock(BitWriter& bits) {
    bits.Put(0, 1);   // not the last block
    bits.Put(2, 2);   // dynamic codes
    bits.Put(0, 5);   // 257 literal/length codes
    bits.Put(0, 5);   // 1 distance code
    bits.Put(14, 4);  // 18 code length code lengths, in their order 16 17 18 0 8 7 9 6 10 5 11
                      // 4 12 3 13 2 14 1: 18 and 1 have length 1
    for (int i = 0; i < 18; ++i)
        bits.Put(i == 2 || i == 17 ? 1 : 0, 3);
    bits.Put(0, 1);  // literal 0: length 1 (code "0" of symbol 1)
    bits.Put(1, 1);  // literals 1 to 138: 138 zeros (code "1" of symbol 18, then 138 - 11)
    bits.Put(127, 7);
    bits.Put(1, 1);  // literals 139 to 255: 117 zeros
    bits.Put(106, 7);
    bits.Put(0, 1);  // end of block: length 1
    bits.Put(0, 1);  // distance 0: length 1
    bits.Put(1, 1);  // the end of block, whose code is "1"
}

}  // namespace

void AppendEmptyBlocksThen(std::string& out, unsigned lowBits, unsigned char next) {
    BitWriter bits(out);
    // 10 k + 91 j bits leave 2 k + 3 j (mod 8) in the last byte.
    const unsigned dynamic = lowBits % 2;
    const unsigned fixed = ((lowBits + 8 - 3 * dynamic) % 8) / 2;
    if (dynamic != 0)
        EmptyDynamicBlock(bits);
    for (unsigned i = 0; i < fixed; ++i)
        EmptyFixedBlock(bits);
    // The byte they end in takes the next bits above them.
    const auto mask = static_cast<unsigned>((0xFFu << lowBits) & 0xFFu);
    if (lowBits > 0)
        out += static_cast<char>((bits.PendingBits() & ~mask & 0xFF) | (next & mask));
}

std::optional<SplicedStream> SpliceDeflateStream(const std::string& packed, std::uint64_t size,
                                                 std::uint32_t crc,
                                                 const std::vector<XmlPatch>& patches) {
    if (patches.empty() || packed.size() > UINT_MAX)
        return std::nullopt;
    std::size_t first = SIZE_MAX, last = 0;
    for (const XmlPatch& patch : patches) {
        first = std::min(first, patch.Offset);
        last = std::max(last, patch.Offset);
    }
    Inflater inflater;
    if (!inflater.Open)
        return std::nullopt;
    z_stream& in = inflater.Stream;
    in.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    in.avail_in = static_cast<uInt>(packed.size());

    // The inflated bytes from keptFrom on: the window before the last boundary at or before
    // the first change, then everything up to a boundary far enough past the last one.
    std::string kept;
    std::uint64_t keptFrom = 0;
    std::uint32_t keptCrc = 0;  // of the bytes before keptFrom
    Boundary start;
    std::optional<Boundary> end;
    std::optional<std::vector<LocatedPatch>> located;
    std::uint64_t changesEnd = 0;  // in the inflated bytes
    const auto locate = [&]() {
        const std::string_view from = std::string_view(kept).substr(start.Out - keptFrom);
        located = LocatePatches(from, static_cast<std::size_t>(start.Out), patches);
        if (located) {
            for (const LocatedPatch& at : *located)
                changesEnd = std::max<std::uint64_t>(changesEnd, start.Out + at.End);
        }
    };
    for (;;) {
        const std::size_t had = kept.size();
        kept.resize(had + kChunk);
        in.next_out = reinterpret_cast<Bytef*>(kept.data() + had);
        in.avail_out = static_cast<uInt>(kChunk);
        const int status = inflate(&in, Z_BLOCK);
        kept.resize(had + kChunk - in.avail_out);
        if (status == Z_STREAM_END)
            break;
        if ((status != Z_OK && status != Z_BUF_ERROR) ||
            (status == Z_BUF_ERROR && in.avail_in == 0))
            return std::nullopt;  // damaged or cut short
        if (kept.size() > kMaxHeldBytes + kWindow)
            return std::nullopt;
        // Only at the end of a block (not after the last one: the stream ends there).
        if ((in.data_type & 128) == 0 || (in.data_type & 64) != 0)
            continue;
        const Boundary here{
            static_cast<std::uint64_t>(in.total_in) * 8 - static_cast<unsigned>(in.data_type & 7),
            in.total_out};
        if (here.Out <= first) {
            start = here;
            if (here.Out - keptFrom > kWindow) {
                const auto drop = static_cast<std::size_t>(here.Out - kWindow - keptFrom);
                keptCrc = Crc(keptCrc, kept.data(), drop);
                kept.erase(0, drop);
                keptFrom += drop;
            }
            continue;
        }
        if (here.Out <= last)
            continue;
        if (!located)
            locate();
        if (located && here.Out >= changesEnd + kWindow) {
            end = here;
            break;
        }
    }
    if (!end) {
        if (in.total_out != size)
            return std::nullopt;
        if (!located)
            locate();
        if (!located)
            return std::nullopt;
    }

    // The bytes deflated anew, as they were and as they become.
    const auto regionAt = static_cast<std::size_t>(start.Out - keptFrom);
    const std::uint64_t regionEnd = end ? end->Out : size;
    std::string region = kept.substr(regionAt, static_cast<std::size_t>(regionEnd - start.Out));
    const std::uint32_t prefixCrc = Crc(keptCrc, kept.data(), regionAt);
    const std::uint32_t regionCrc = Crc(0, region.data(), region.size());
    const std::uint64_t tailSize = size - regionEnd;
    // The stored part's CRC-32 gives that of the bytes after the region, which are not inflated.
    const std::uint32_t tailCrc =
        crc ^ Combined(Combined(prefixCrc, regionCrc, region.size()), 0, tailSize);
    const std::uint64_t oldRegionSize = region.size();
    ApplyPatches(region, *located);

    SplicedStream spliced;
    spliced.Size = size - oldRegionSize + region.size();
    spliced.Crc = Combined(Combined(prefixCrc, Crc(0, region.data(), region.size()), region.size()),
                           tailCrc, tailSize);
    spliced.Packed.reserve(packed.size() + region.size() / 2 + 64);
    spliced.Packed.assign(packed, 0, static_cast<std::size_t>(start.Bit / 8));
    Deflater deflater;
    if (!deflater.Open)
        return std::nullopt;
    z_stream& out = deflater.Stream;
    const std::size_t dictionaryAt = regionAt >= kWindow ? regionAt - kWindow : 0;
    if (regionAt > dictionaryAt &&
        deflateSetDictionary(&out, reinterpret_cast<const Bytef*>(kept.data() + dictionaryAt),
                             static_cast<uInt>(regionAt - dictionaryAt)) != Z_OK) {
        return std::nullopt;
    }
    if (const int bits = static_cast<int>(start.Bit % 8); bits > 0) {
        const auto value = static_cast<unsigned char>(packed[start.Bit / 8]) & ((1u << bits) - 1);
        if (deflatePrime(&out, bits, static_cast<int>(value)) != Z_OK)
            return std::nullopt;
    }
    kept = std::string();
    out.next_in = reinterpret_cast<Bytef*>(region.data());
    out.avail_in = static_cast<uInt>(region.size());
    // Ending on a byte boundary (an empty stored block) when the stored stream goes on after it.
    const int flush = end ? Z_SYNC_FLUSH : Z_FINISH;
    for (;;) {
        const std::size_t had = spliced.Packed.size();
        spliced.Packed.resize(had + kChunk);
        out.next_out = reinterpret_cast<Bytef*>(spliced.Packed.data() + had);
        out.avail_out = static_cast<uInt>(kChunk);
        const int status = deflate(&out, flush);
        spliced.Packed.resize(had + kChunk - out.avail_out);
        if (status == Z_STREAM_END)
            break;
        if (status != Z_OK && status != Z_BUF_ERROR)
            return std::nullopt;
        if (flush == Z_SYNC_FLUSH && out.avail_in == 0 && out.avail_out > 0)
            break;  // all of it flushed
    }
    if (end) {
        // The stored stream's bits go on as they are, byte for byte: the bit they start at in
        // their byte (its stored blocks are aligned to bytes) is reached by empty blocks.
        const auto at = static_cast<std::size_t>(end->Bit / 8);
        const auto lowBits = static_cast<unsigned>(end->Bit % 8);
        if (lowBits == 0) {
            spliced.Packed.append(packed, at, std::string::npos);
        } else {
            AppendEmptyBlocksThen(spliced.Packed, lowBits, static_cast<unsigned char>(packed[at]));
            spliced.Packed.append(packed, at + 1, std::string::npos);
        }
    }
    return spliced;
}

bool InflatesAsDeclared(const SplicedStream& stream, std::string& buffer) {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (decompressor == nullptr)
        return false;
    buffer.resize(static_cast<std::size_t>(stream.Size));
    const auto result =
        libdeflate_deflate_decompress(decompressor, stream.Packed.data(), stream.Packed.size(),
                                      buffer.data(), buffer.size(), nullptr);
    libdeflate_free_decompressor(decompressor);
    return result == LIBDEFLATE_SUCCESS && Crc(0, buffer.data(), buffer.size()) == stream.Crc;
}

}  // namespace inkveil::engine
