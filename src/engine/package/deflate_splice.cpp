#include "engine/package/deflate_splice.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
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
// The length of an empty stored block and its complement, after its header's byte boundary.
constexpr std::string_view kEmptyStoredLength("\0\0\xFF\xFF", 4);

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

// Whether the stream's bits from bit on, inflated by zlib after window (the bytes before
// them, of which the last 32 KiB count), give exactly expected and then end a block that is not
// the last exactly at bit stop, or, without a stop, end the stream in its last byte.
bool InflatesTo(std::string_view packed, std::uint64_t bit, std::string_view window,
                std::string_view expected, std::optional<std::uint64_t> stop) {
    if (bit / 8 >= packed.size() || packed.size() > UINT_MAX ||
        (stop && (*stop <= bit || (*stop + 7) / 8 > packed.size()))) {
        return false;
    }
    Inflater inflater;
    if (!inflater.Open)
        return false;
    z_stream& in = inflater.Stream;
    window = window.substr(window.size() - std::min(window.size(), kWindow));
    if (!window.empty() && inflateSetDictionary(&in, reinterpret_cast<const Bytef*>(window.data()),
                                                static_cast<uInt>(window.size())) != Z_OK) {
        return false;
    }
    auto byte = static_cast<std::size_t>(bit / 8);
    if (const auto within = static_cast<int>(bit % 8); within > 0) {
        const auto value = static_cast<unsigned char>(packed[byte]) >> within;
        if (inflatePrime(&in, 8 - within, static_cast<int>(value)) != Z_OK)
            return false;
        ++byte;
    }
    // The bit next_in starts at; a stop's byte is the last read (its bits above the stop are
    // another block's).
    const std::uint64_t base = std::uint64_t{byte} * 8;
    const std::size_t inputEnd = stop ? static_cast<std::size_t>((*stop + 7) / 8) : packed.size();
    in.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + byte));
    in.avail_in = static_cast<uInt>(inputEnd - byte);
    std::string piece(
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, expected.size() + 1)), '\0');
    for (std::size_t at = 0;;) {
        in.next_out = reinterpret_cast<Bytef*>(piece.data());
        in.avail_out = static_cast<uInt>(piece.size());
        const int status = inflate(&in, stop ? Z_BLOCK : Z_NO_FLUSH);
        const std::size_t made = piece.size() - in.avail_out;
        if (made > expected.size() - at || expected.compare(at, made, piece.data(), made) != 0)
            return false;
        at += made;
        if (status == Z_STREAM_END)
            return !stop && at == expected.size() && in.avail_in == 0;
        if (status != Z_OK)
            return false;  // damaged, or the bits ran out first
        if (stop && (in.data_type & 128) != 0) {
            const std::uint64_t here =
                base + std::uint64_t{in.total_in} * 8 - static_cast<unsigned>(in.data_type & 7);
            if (here >= *stop)
                return here == *stop && at == expected.size() && (in.data_type & 64) == 0;
        }
    }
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

namespace {

// The stream of packed's bits up to start, then region (the inflated bytes from start on, as
// they become) deflated anew with dictionary (the bytes before them, up to a window), then
// packed's bits from end on (to its end when there is none), endWindow being the window of
// bytes inflated before end. Made in the memory of inPlace, the string packed views, when
// given. Proven when it is as intended (see SplicedAsIntended); that proves the splice only
// when both boundaries are block ends of packed decoded from its first bit (the caller's to
// make sure) and the bytes are what packed inflates to.
std::optional<SplicedStream> Assemble(std::string_view packed, const Boundary& start,
                                      const std::optional<Boundary>& end,
                                      std::string_view dictionary, std::string& region,
                                      std::string_view endWindow, std::uint64_t size,
                                      std::uint32_t crc, std::string* inPlace = nullptr) {
    SplicedStream spliced;
    spliced.Size = size;
    spliced.Crc = crc;
    const auto headEnd = static_cast<std::size_t>(start.Bit / 8);
    SpliceLayout layout;
    layout.StartBit = start.Bit;
    layout.StartByte = static_cast<unsigned char>(packed[headEnd]);
    layout.Dictionary = dictionary;
    layout.Middle = region;
    const auto lowBits = static_cast<unsigned>(start.Bit % 8);
    const auto low = static_cast<unsigned>(layout.StartByte & ((1u << lowBits) - 1));
    std::string middle;  // from the byte start is in to the first byte kept of the tail
    middle.reserve(region.size() / 2 + 64);
    if (!end) {
        // To the stream's end: an empty stored block reaches a byte boundary, and the bytes
        // are deflated on their own, which libdeflate does in half the time.
        layout.SelfContained = true;
        middle += static_cast<char>(low);  // and the stored block's three bits, zeros
        if (lowBits + 3 > 8)
            middle += '\0';
        middle += kEmptyStoredLength;
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(kLevel);
        if (compressor == nullptr)
            return std::nullopt;
        const std::size_t at = middle.size();
        const std::size_t bound = libdeflate_deflate_compress_bound(compressor, region.size());
        middle.resize(at + bound);
        const std::size_t made = libdeflate_deflate_compress(
            compressor, region.data(), region.size(), middle.data() + at, bound);
        libdeflate_free_compressor(compressor);
        if (made == 0)
            return std::nullopt;
        middle.resize(at + made);
    } else {
        Deflater deflater;
        if (!deflater.Open)
            return std::nullopt;
        z_stream& out = deflater.Stream;
        if (!dictionary.empty() &&
            deflateSetDictionary(&out, reinterpret_cast<const Bytef*>(dictionary.data()),
                                 static_cast<uInt>(dictionary.size())) != Z_OK) {
            return std::nullopt;
        }
        if (lowBits > 0 &&
            deflatePrime(&out, static_cast<int>(lowBits), static_cast<int>(low)) != Z_OK)
            return std::nullopt;
        out.next_in = reinterpret_cast<Bytef*>(region.data());
        out.avail_in = static_cast<uInt>(region.size());
        // Ending on a byte boundary (an empty stored block): the stored stream goes on after it.
        for (;;) {
            const std::size_t had = middle.size();
            middle.resize(had + kChunk);
            out.next_out = reinterpret_cast<Bytef*>(middle.data() + had);
            out.avail_out = static_cast<uInt>(kChunk);
            const int status = deflate(&out, Z_SYNC_FLUSH);
            middle.resize(had + kChunk - out.avail_out);
            if (status != Z_OK && status != Z_BUF_ERROR)
                return std::nullopt;
            if (out.avail_in == 0 && out.avail_out > 0)
                break;  // all of it flushed
        }
    }
    std::size_t tailFrom = packed.size();
    if (end) {
        // The stored stream's bits go on as they are, byte for byte: the bit they start at in
        // their byte (its stored blocks are aligned to bytes) is reached by empty blocks.
        const auto at = static_cast<std::size_t>(end->Bit / 8);
        const auto endBits = static_cast<unsigned>(end->Bit % 8);
        tailFrom = at;
        SpliceTail& rest = layout.Rest.emplace();
        rest.StoredBit = end->Bit;
        rest.Window = endWindow;
        if (endBits > 0) {
            rest.StoredByte = static_cast<unsigned char>(packed[at]);
            AppendEmptyBlocksThen(middle, endBits, rest.StoredByte);
            tailFrom = at + 1;
        }
        // Where they go on in the new stream, and what they are (packed is written over).
        rest.Bit = (std::uint64_t{headEnd} + middle.size() - (endBits > 0 ? 1 : 0)) * 8 + endBits;
        rest.Bytes = packed.size() - tailFrom;
        rest.Crc = Crc(0, packed.data() + tailFrom, packed.size() - tailFrom);
    }
    if (inPlace != nullptr) {
        inPlace->replace(headEnd, tailFrom - headEnd, middle);
        spliced.Packed = std::move(*inPlace);
    } else {
        spliced.Packed.reserve(packed.size() + middle.size());
        spliced.Packed.assign(packed.substr(0, headEnd));
        spliced.Packed += middle;
        spliced.Packed.append(packed.substr(tailFrom));
    }
    spliced.Proven = SplicedAsIntended(spliced.Packed, layout);
    return spliced;
}

}  // namespace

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
    // What the stored stream inflates to before its bits that follow the region.
    const std::string endWindow =
        end ? region.substr(region.size() - std::min(region.size(), kWindow)) : std::string();
    ApplyPatches(region, *located);
    const std::size_t dictionaryAt = regionAt >= kWindow ? regionAt - kWindow : 0;
    const std::string dictionary = kept.substr(dictionaryAt, regionAt - dictionaryAt);
    kept = std::string();
    const std::uint64_t newSize = size - oldRegionSize + region.size();
    const std::uint32_t newCrc =
        Combined(Combined(prefixCrc, Crc(0, region.data(), region.size()), region.size()), tailCrc,
                 tailSize);
    return Assemble(packed, start, end, dictionary, region, endWindow, newSize, newCrc);
}

namespace {

static_assert(std::endian::native == std::endian::little, "the bit reader loads words as stored");

// Bits in deflate's order, from a stream held whole; reading past its end reads zeros and is
// told by Overrun.
class BitReader {
  public:
    explicit BitReader(std::string_view data) : data_(data) {}
    // At least 57 bits held after (zeros past the end).
    void Refill() {
        if (next_ + 8 <= data_.size()) {
            // Eight bytes at once; the bits above those counted are the next bytes' own, so
            // that loading them again later changes nothing.
            std::uint64_t word = 0;
            std::memcpy(&word, data_.data() + next_, 8);
            bits_ |= word << count_;
            const unsigned taken = (63 - count_) / 8;
            next_ += taken;
            count_ += taken * 8;
            return;
        }
        while (count_ <= 56) {
            const std::uint64_t byte =
                next_ < data_.size() ? static_cast<unsigned char>(data_[next_]) : 0;
            bits_ |= byte << count_;
            count_ += 8;
            ++next_;
        }
    }
    std::uint64_t Peek() const { return bits_; }
    unsigned Held() const { return count_; }
    void Drop(unsigned n) {
        bits_ >>= n;
        count_ -= n;
    }
    unsigned Take(unsigned n) {
        Refill();
        return TakeHeld(n);
    }
    unsigned TakeHeld(unsigned n) {
        const auto value = static_cast<unsigned>(bits_ & ((std::uint64_t{1} << n) - 1));
        Drop(n);
        return value;
    }
    // Bits read so far.
    std::uint64_t Position() const { return next_ * 8 - count_; }
    // Goes on from a byte of the stream (the bits held are dropped).
    void Seek(std::uint64_t byte) {
        next_ = static_cast<std::size_t>(byte);
        bits_ = 0;
        count_ = 0;
    }
    bool Overrun() const { return Position() > data_.size() * 8; }

  private:
    std::string_view data_;
    std::size_t next_ = 0;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
};

constexpr unsigned short kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                            15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                            67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr unsigned char kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr unsigned char kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                              6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// A canonical Huffman code as tables indexed by the next bits: a first one of FirstBits bits,
// and for the longer codes that start alike a second one (an entry with kLink says where it
// begins, shifted by 16, and how many bits index it). An entry's low 5 bits are the bits it
// takes, 0 where no code starts; what else it holds depends on the code:
//  - Symbols: the symbol, shifted by 16;
//  - LiteralsAndLengths: the bytes it inflates to, shifted by 16 (1 for a literal, a length's
//    base), with kLength and how many extra bits follow the code (shifted by 5) for a length,
//    or kEndOfBlock;
//  - Distances: the bits taken include the distance's extra bits (its value is not needed);
//    those of the code alone are shifted by 5 (in the first table).
// Joined with the distances (JoinCodes), a first-table entry of LiteralsAndLengths also takes
// the codes that follow as far as they fit in its bits (see there).
enum class Codes { Symbols, LiteralsAndLengths, Distances };

struct HuffmanTable {
    static constexpr std::uint32_t kLength = 0x100, kEndOfBlock = 0x200, kLink = 0x400;
    // Long enough for most lengths of a text to go with their distance in one entry, short
    // enough to be filled quickly for each block.
    static constexpr unsigned kLiteralBits = 12;
    static constexpr unsigned kDistanceBits = 10;
    static constexpr unsigned kSymbolBits = 7;  // the longest code of the code lengths' code
    std::vector<std::uint32_t> Entries;
    unsigned FirstBits = kDistanceBits;

    static std::uint32_t Entry(Codes codes, unsigned symbol, unsigned taken) {
        switch (codes) {
            case Codes::Symbols:
                return symbol << 16 | taken;
            case Codes::LiteralsAndLengths:
                if (symbol < 256)
                    return 1u << 16 | taken;
                if (symbol == 256)
                    return kEndOfBlock | taken;
                if (symbol - 257 < 29) {
                    return std::uint32_t{kLengthBase[symbol - 257]} << 16 |
                           std::uint32_t{kLengthExtra[symbol - 257]} << 5 | kLength | taken;
                }
                return 0;
            case Codes::Distances:
                return symbol < 30 ? taken << 5 | (taken + kDistanceExtra[symbol]) : 0;
        }
        return 0;
    }

    bool Build(const unsigned char* lengths, unsigned count, Codes codes = Codes::Symbols) {
        FirstBits = codes == Codes::LiteralsAndLengths ? kLiteralBits
                    : codes == Codes::Symbols          ? kSymbolBits
                                                       : kDistanceBits;
        unsigned perLength[16] = {};
        unsigned longest = 0;
        for (unsigned i = 0; i < count; ++i) {
            ++perLength[lengths[i]];
            longest = std::max<unsigned>(longest, lengths[i]);
        }
        perLength[0] = 0;
        int left = 1;
        for (unsigned length = 1; length <= 15; ++length) {
            left = left * 2 - static_cast<int>(perLength[length]);
            if (left < 0)
                return false;  // more codes than a code of these lengths has
        }
        // An incomplete code, as zlib's inflater takes it: only one of a single code of one bit
        // (none at all leaves every code to fail).
        if (left > 0 && longest != 0 && (codes == Codes::Symbols || longest != 1))
            return false;
        unsigned next[16] = {};
        for (unsigned length = 1, code = 0; length <= 15; ++length) {
            code = (code + perLength[length - 1]) << 1;
            next[length] = code;
        }
        const std::size_t first = std::size_t{1} << FirstBits;
        const unsigned secondBits = longest > FirstBits ? longest - FirstBits : 0;
        Entries.assign(first, 0);
        for (unsigned symbol = 0; symbol < count; ++symbol) {
            const unsigned length = lengths[symbol];
            if (length == 0)
                continue;
            unsigned code = next[length]++;
            unsigned reversed = 0;
            for (unsigned b = 0; b < length; ++b, code >>= 1)
                reversed = (reversed << 1) | (code & 1);
            if (length <= FirstBits) {
                const std::uint32_t entry = Entry(codes, symbol, length);
                for (std::size_t at = reversed; at < first; at += std::size_t{1} << length)
                    Entries[at] = entry;
                continue;
            }
            const std::size_t prefix = reversed & (first - 1);
            if (Entries[prefix] == 0) {
                Entries[prefix] =
                    static_cast<std::uint32_t>(Entries.size()) << 16 | kLink | secondBits;
                Entries.resize(Entries.size() + (std::size_t{1} << secondBits), 0);
            }
            const std::size_t table = Entries[prefix] >> 16;
            const unsigned rest = length - FirstBits;
            const std::uint32_t entry = Entry(codes, symbol, rest);
            for (std::size_t at = reversed >> FirstBits; at < (std::size_t{1} << secondBits);
                 at += std::size_t{1} << rest) {
                Entries[table + at] = entry;
            }
        }
        return true;
    }

    // Each first-table entry of LiteralsAndLengths takes the codes that follow its own as far
    // as they fit in its bits: literals, then a length with its extra bits and its distance's
    // code (the entry then takes the distance's extra bits too, and inflates to the literals
    // and the length together: nothing is left to decode), or else the length alone (kLength:
    // its extra bits and distance follow), or the end of block. Literals run on until a code
    // does not fit. The entry of the bits after a code is that of a smaller index (the bits
    // shifted down), still its single code's own when the entries are joined from the top
    // down; whatever the bits above them, it holds when its code fits.
    void JoinCodes(const HuffmanTable& distances) {
        const std::uint32_t distanceMask = (1u << distances.FirstBits) - 1;
        for (std::size_t at = std::size_t{1} << FirstBits; at-- > 0;) {
            std::uint32_t code = Entries[at];
            if ((code & 31) == 0 || (code & kLink) != 0)
                continue;
            unsigned taken = 0;
            std::uint32_t bytes = 0;
            std::uint32_t joined = 0;
            for (;;) {
                const unsigned codeBits = code & 31;
                if ((code & kLength) != 0) {
                    const unsigned extra = (code >> 5) & 7;
                    const unsigned distanceAt = taken + codeBits + extra;
                    joined = (bytes + (code >> 16)) << 16 | (code & 0xFFE0) | (taken + codeBits);
                    if (distanceAt > FirstBits)
                        break;
                    const std::uint32_t distance =
                        distances.Entries[(at >> distanceAt) & distanceMask];
                    if ((distance & 31) == 0 || (distance & kLink) != 0 ||
                        distanceAt + ((distance >> 5) & 31) > FirstBits) {
                        break;
                    }
                    const auto length = static_cast<std::uint32_t>(
                        (code >> 16) + ((at >> (taken + codeBits)) & ((1u << extra) - 1)));
                    joined = (bytes + length) << 16 | (distanceAt + (distance & 31));
                    break;
                }
                if ((code & kEndOfBlock) != 0) {
                    joined = bytes << 16 | kEndOfBlock | (taken + codeBits);
                    break;
                }
                taken += codeBits;
                ++bytes;
                joined = bytes << 16 | taken;
                code = Entries[at >> taken];
                if ((code & 31) == 0 || (code & kLink) != 0 || taken + (code & 31) > FirstBits)
                    break;
            }
            Entries[at] = joined;
        }
    }

    // The entry of the code that the held bits start with (the first table's bits dropped
    // when it is in the second); the bits must be held (see Refill).
    std::uint32_t Find(BitReader& bits) const {
        std::uint32_t entry = Entries[bits.Peek() & ((1u << FirstBits) - 1)];
        if ((entry & kLink) != 0) [[unlikely]] {
            bits.Drop(FirstBits);
            entry = Entries[(entry >> 16) + (bits.Peek() & ((1u << (entry & 31)) - 1))];
        }
        return entry;
    }

    // The next symbol of a Symbols code, or -1 where no code starts.
    int Decode(BitReader& bits) const {
        bits.Refill();
        const std::uint32_t entry = Find(bits);
        if ((entry & 31) == 0)
            return -1;
        bits.Drop(entry & 31);
        return static_cast<int>(entry >> 16);
    }
};

}  // namespace

namespace {

// What the blocks from a place in a stream on decode to.
struct DecodedBlocks {
    std::vector<DeflateBlockEnd> Ends;  // of each block decoded but the stream's last
    std::uint64_t Out = 0;              // the bytes they inflate to
    std::uint64_t EndBit = 0;           // where the last one decoded ends
    bool Final = false;                 // whether that is the stream's last block
};

struct FixedCodes {
    HuffmanTable Literals, Distances;
    FixedCodes() {
        unsigned char lengths[288];
        std::fill(lengths, lengths + 144, 8);
        std::fill(lengths + 144, lengths + 256, 9);
        std::fill(lengths + 256, lengths + 280, 7);
        std::fill(lengths + 280, lengths + 288, 8);
        Literals.Build(lengths, 288, Codes::LiteralsAndLengths);
        // Distances 30 and 31 have codes too, which no stream may use.
        std::fill(lengths, lengths + 32, 5);
        Distances.Build(lengths, 32, Codes::Distances);
        Literals.JoinCodes(Distances);
    }
};

// Made once, when a block first needs them, and only read after.
const FixedCodes& TheFixedCodes() {
    static const FixedCodes codes;
    return codes;
}

// The code tables a decoding fills, kept for the next.
struct CodeTables {
    HuffmanTable Literals, Distances, CodeLengths;
};

// The blocks from bit on (bytes counted from there), up to the stream's last block, the first
// that ends at enough bytes or beyond, or one that ends at bit stopAt; nothing when a block is
// not one zlib's inflater reads, or they inflate to more than size bytes.
std::optional<DecodedBlocks> DecodeBlocks(std::string_view packed, std::uint64_t bit,
                                          std::uint64_t size, std::uint64_t enough,
                                          CodeTables& tables, std::uint64_t stopAt = UINT64_MAX) {
    DecodedBlocks decoded;
    BitReader bits(packed);
    bits.Seek(bit / 8);
    if (bit % 8 != 0) {
        bits.Refill();
        bits.Drop(static_cast<unsigned>(bit % 8));
    }
    std::uint64_t out = 0;
    HuffmanTable& literals = tables.Literals;
    HuffmanTable& distances = tables.Distances;
    for (;;) {
        const bool last = bits.Take(1) != 0;
        const unsigned type = bits.Take(2);
        const HuffmanTable* lit = nullptr;
        const HuffmanTable* dist = nullptr;
        if (type == 0) {
            const std::uint64_t aligned = (bits.Position() + 7) / 8;
            if (aligned + 4 > packed.size())
                return std::nullopt;
            const auto byte = [&](std::uint64_t at) {
                return static_cast<unsigned>(static_cast<unsigned char>(packed[at]));
            };
            const unsigned length = byte(aligned) | byte(aligned + 1) << 8;
            const unsigned complement = byte(aligned + 2) | byte(aligned + 3) << 8;
            if ((length ^ 0xFFFF) != complement || aligned + 4 + length > packed.size())
                return std::nullopt;
            bits.Seek(aligned + 4 + length);
            out += length;
        } else if (type == 3) {
            return std::nullopt;
        } else {
            if (type == 1) {
                const FixedCodes& fixed = TheFixedCodes();
                lit = &fixed.Literals;
                dist = &fixed.Distances;
            } else {
                const unsigned literalCount = bits.Take(5) + 257;
                const unsigned distanceCount = bits.Take(5) + 1;
                const unsigned lengthCount = bits.Take(4) + 4;
                static constexpr unsigned char kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                             11, 4,  12, 3, 13, 2, 14, 1, 15};
                unsigned char codeLengths[19] = {};
                for (unsigned i = 0; i < lengthCount; ++i)
                    codeLengths[kOrder[i]] = static_cast<unsigned char>(bits.Take(3));
                HuffmanTable& lengthCode = tables.CodeLengths;
                if (literalCount > 286 || distanceCount > 30 || !lengthCode.Build(codeLengths, 19))
                    return std::nullopt;
                unsigned char lengths[320] = {};
                // What the literals' and lengths' code lengths take of a code, in 32768ths:
                // more than all is refused as soon as it is read (bits that start no block,
                // where the last blocks are looked for, soon give that).
                std::uint32_t kraft = 0;
                for (unsigned i = 0; i < literalCount + distanceCount;) {
                    const int symbol = lengthCode.Decode(bits);
                    unsigned repeat = 1;
                    unsigned char value = 0;
                    if (symbol < 0) {
                        return std::nullopt;
                    } else if (symbol < 16) {
                        value = static_cast<unsigned char>(symbol);
                    } else if (symbol == 16) {
                        if (i == 0)
                            return std::nullopt;
                        value = lengths[i - 1];
                        repeat = 3 + bits.Take(2);
                    } else if (symbol == 17) {
                        repeat = 3 + bits.Take(3);
                    } else {
                        repeat = 11 + bits.Take(7);
                    }
                    if (i + repeat > literalCount + distanceCount)
                        return std::nullopt;
                    std::fill(lengths + i, lengths + i + repeat, value);
                    if (value != 0 && i < literalCount) {
                        kraft += (std::min(i + repeat, literalCount) - i) * (32768u >> value);
                        if (kraft > 32768)
                            return std::nullopt;
                    }
                    i += repeat;
                }
                if (lengths[256] == 0 ||
                    !literals.Build(lengths, literalCount, Codes::LiteralsAndLengths) ||
                    !distances.Build(lengths + literalCount, distanceCount, Codes::Distances)) {
                    return std::nullopt;
                }
                literals.JoinCodes(distances);
                lit = &literals;
                dist = &distances;
            }
            for (;;) {
                // A length and a distance with their extra bits take at most 48 bits, as do
                // the codes of one entry and the distance after them.
                if (bits.Held() < 48)
                    bits.Refill();
                const std::uint32_t entry = lit->Find(bits);
                const unsigned taken = entry & 31;
                if ((entry & HuffmanTable::kEndOfBlock) != 0 || taken == 0) [[unlikely]] {
                    if (taken == 0)
                        return std::nullopt;
                    out += entry >> 16;
                    bits.Drop(taken);
                    break;
                }
                const unsigned extra = (entry >> 5) & 7;
                out += (entry >> 16) + ((bits.Peek() >> taken) & ((1u << extra) - 1));
                bits.Drop(taken + extra);
                if ((entry & HuffmanTable::kLength) != 0) {
                    const std::uint32_t distance = dist->Find(bits);
                    if ((distance & 31) == 0)
                        return std::nullopt;
                    bits.Drop(distance & 31);
                }
                if (out > size)  // past the end of the stream, zeros decode to this too
                    return std::nullopt;
            }
        }
        if (out > size || bits.Overrun())
            return std::nullopt;
        decoded.Out = out;
        decoded.EndBit = bits.Position();
        if (last) {
            decoded.Final = true;
            return decoded;
        }
        decoded.Ends.push_back({bits.Position(), out});
        if (out >= enough || bits.Position() == stopAt)
            return decoded;
    }
}

// The 64 bits of the stream from bit on (zeros past its end).
std::uint64_t BitsAt(std::string_view packed, std::uint64_t bit) {
    const auto at = static_cast<std::size_t>(bit / 8);
    std::uint64_t word = 0;
    if (at + 8 <= packed.size()) {
        std::memcpy(&word, packed.data() + at, 8);
    } else if (at < packed.size()) {
        std::memcpy(&word, packed.data() + at, packed.size() - at);
    }
    return word >> (bit % 8);  // its top bits are zeros: the caller takes at most 56
}

// Whether a block of its own codes could start at bit, whose first bits are head (the block's
// type already seen), as far as they tell: the header's counts in range and a complete code for
// the code lengths, as zlib's inflater wants them.
bool MayStartBlock(std::string_view packed, std::uint64_t bit, std::uint64_t head) {
    // What four code lengths of 3 bits take of a code, in 128ths.
    static constexpr auto kShares = [] {
        std::array<std::uint16_t, 4096> shares{};
        for (unsigned four = 0; four < 4096; ++four) {
            for (unsigned i = 0; i < 4; ++i) {
                if (const unsigned length = (four >> (3 * i)) & 7; length != 0)
                    shares[four] = static_cast<std::uint16_t>(shares[four] + (128u >> length));
            }
        }
        return shares;
    }();
    if (((head >> 3) & 31) > 29 || ((head >> 8) & 31) > 29)
        return false;
    const unsigned count = ((head >> 13) & 15) + 4;
    const std::uint64_t lengths =
        BitsAt(packed, bit + 17) & ((std::uint64_t{1} << (3 * count)) - 1);
    const unsigned kraft = kShares[lengths & 4095] + kShares[(lengths >> 12) & 4095] +
                           kShares[(lengths >> 24) & 4095] + kShares[(lengths >> 36) & 4095] +
                           kShares[(lengths >> 48) & 4095];
    return kraft == 128;
}

}  // namespace

std::optional<std::vector<DeflateBlockEnd>> FindBlockEnds(std::string_view packed,
                                                          std::uint64_t size,
                                                          std::uint64_t enough) {
    CodeTables tables;
    auto decoded = DecodeBlocks(packed, 0, size, enough, tables);
    if (!decoded || (decoded->Final && decoded->Out != size))
        return std::nullopt;
    return std::move(decoded->Ends);
}

namespace {

// Whether the stream from bit on, inflated after the window of original before out, gives the
// rest of original and ends at its last byte.
bool InflatesToTheRest(std::string_view packed, std::uint64_t bit, std::string_view original,
                       std::uint64_t out) {
    const auto at = static_cast<std::size_t>(out);
    return InflatesTo(packed, bit, original.substr(0, at), original.substr(at), std::nullopt);
}

}  // namespace

std::optional<DeflateBlockEnd> FindLastBlocksStart(std::string_view packed,
                                                   std::string_view original,
                                                   std::uint64_t atMost) {
    const std::uint64_t size = original.size();
    if (size == 0 || atMost > size)
        return std::nullopt;
    // As far back as the change is, in proportion, twice over and a block or two more: where
    // the last blocks are stored or of fixed codes, what is searched in vain stays small beside
    // decoding them all.
    const std::uint64_t behind = (size - atMost) * packed.size() / size;
    const std::uint64_t searched =
        std::min<std::uint64_t>({packed.size(), packed.size() / 16 + 64, 2 * behind + (128 << 10)});
    // The last start found so far (after atMost): the blocks of a start before it are decoded
    // up to it only.
    std::optional<DeflateBlockEnd> later;
    CodeTables tables;
    for (std::uint64_t byte = packed.size(); byte-- > packed.size() - searched;) {
        // The bits of the byte where a block of its own codes (type bits 0 then 1) could start.
        const std::uint64_t word = BitsAt(packed, byte * 8);
        auto starts = static_cast<unsigned>((~word >> 1) & (word >> 2) & 0xFF);
        while (starts != 0) {
            const auto within = static_cast<unsigned>(std::bit_width(starts) - 1);
            starts &= ~(1u << within);
            const std::uint64_t bit = byte * 8 + within;
            if (!MayStartBlock(packed, bit, word >> within))
                continue;
            const auto decoded = DecodeBlocks(packed, bit, size, UINT64_MAX, tables,
                                              later ? later->Bit : UINT64_MAX);
            if (!decoded)
                continue;
            std::uint64_t rest = 0;  // the bytes its blocks inflate to
            if (decoded->Final && (decoded->EndBit + 7) / 8 == packed.size())
                rest = decoded->Out;
            else if (!decoded->Final && later && decoded->EndBit == later->Bit)
                rest = decoded->Out + (size - later->Out);
            else
                continue;
            if (rest > size)
                continue;
            const DeflateBlockEnd start{bit, size - rest};
            if (start.Out > atMost)
                later = start;
            else if (InflatesToTheRest(packed, bit, original, start.Out))
                return start;
        }
    }
    return std::nullopt;
}

std::optional<SplicedStream> SpliceDeflateStream(std::string&& packed, std::string_view original,
                                                 std::uint32_t crc,
                                                 const std::vector<XmlPatch>& patches) {
    if (patches.empty() || packed.size() > UINT_MAX)
        return std::nullopt;
    auto located = LocatePatches(original, 0, patches);
    if (!located || located->empty())
        return std::nullopt;
    std::size_t first = SIZE_MAX, changesEnd = 0;
    for (const LocatedPatch& at : *located) {
        first = std::min(first, at.Begin);
        changesEnd = std::max(changesEnd, at.End);
    }
    Boundary start;
    std::optional<Boundary> end;
    // Changes near the end (a header reference in the body's own section properties): the
    // last blocks are found from the end back, and deflated anew to the end.
    std::optional<DeflateBlockEnd> last;
    if (original.size() - first <= original.size() / 32)
        last = FindLastBlocksStart(packed, original, first);
    // Whether the start is a block boundary of the stored stream read from its first bit. A
    // place found from the end back is only shown to decode from there on to the rest of the
    // bytes; a stream can hold, inside a block (a stored block's bytes, say), bits that decode
    // so from a place no inflater reading from the start ever reaches as a block's start. So it
    // is looked for among the block ends decoded from the first bit (the codes alone, no bytes
    // written), and a splice from a start not found there is inflated whole before the save.
    bool startIsBoundary = true;
    if (last) {
        start = {last->Bit, last->Out};
        const auto ends = FindBlockEnds(packed, original.size(), last->Out);
        startIsBoundary = ends && std::any_of(ends->begin(), ends->end(), [&](const auto& at) {
                              return at.Bit == last->Bit && at.Out == last->Out;
                          });
    } else {
        // The blocks after the one that ends far enough past the changes are not needed: their
        // bits are kept as they are.
        const auto ends = FindBlockEnds(packed, original.size(), changesEnd + kWindow);
        if (!ends)
            return std::nullopt;
        for (const DeflateBlockEnd& at : *ends) {
            if (at.Out <= first) {
                start = {at.Bit, at.Out};
            } else if (at.Out >= changesEnd + kWindow) {
                end = Boundary{at.Bit, at.Out};
                break;
            }
        }
    }
    const std::uint64_t size = original.size();
    const std::uint64_t regionEnd = end ? end->Out : size;
    if (regionEnd - start.Out > kMaxHeldBytes)
        return std::nullopt;  // changes far apart: deflated whole
    const auto regionAt = static_cast<std::size_t>(start.Out);
    const std::size_t dictionaryAt = regionAt >= kWindow ? regionAt - kWindow : 0;
    const std::string_view dictionary = original.substr(dictionaryAt, regionAt - dictionaryAt);
    // The boundaries found by decoding the codes alone are the stored stream's own where zlib,
    // started at the first, inflates its bits to exactly the original bytes up to the second
    // and stops there (the last blocks' start was found so; see startIsBoundary for the rest).
    if (!last &&
        !InflatesTo(packed, start.Bit, dictionary,
                    original.substr(regionAt, static_cast<std::size_t>(regionEnd) - regionAt),
                    end ? std::optional<std::uint64_t>(end->Bit) : std::nullopt)) {
        return std::nullopt;
    }
    std::string region(original.substr(regionAt, static_cast<std::size_t>(regionEnd) - regionAt));
    for (LocatedPatch& at : *located) {
        at.Begin -= regionAt;
        at.End -= regionAt;
    }
    const std::uint64_t oldRegionSize = region.size();
    const std::uint32_t oldRegionCrc = Crc(0, region.data(), region.size());
    const std::uint64_t tailSize = size - regionEnd;
    ApplyPatches(region, *located);
    const std::uint32_t newRegionCrc = Crc(0, region.data(), region.size());
    // The CRC-32 of the bytes before the region or of those after it, whichever are fewer: the
    // stored part's CRC-32 gives the other.
    std::uint32_t newCrc = 0;
    if (start.Out > tailSize && region.size() >= oldRegionSize) {
        const std::uint32_t tailCrc = Crc(0, original.data() + regionEnd, tailSize);
        // What the bytes before the region contribute, moved past the old region and the tail,
        // then past what the region grew by.
        const std::uint32_t before = crc ^ Combined(oldRegionCrc, tailCrc, tailSize);
        newCrc = Combined(before, 0, region.size() - oldRegionSize) ^
                 Combined(newRegionCrc, tailCrc, tailSize);
    } else {
        const std::uint32_t prefixCrc = Crc(0, original.data(), regionAt);
        const std::uint32_t tailCrc =
            crc ^ Combined(Combined(prefixCrc, oldRegionCrc, oldRegionSize), 0, tailSize);
        newCrc = Combined(Combined(prefixCrc, newRegionCrc, region.size()), tailCrc, tailSize);
    }
    const std::string_view endWindow =
        end ? original.substr(static_cast<std::size_t>(regionEnd) - kWindow, kWindow)
            : std::string_view();
    auto spliced = Assemble(packed, start, end, dictionary, region, endWindow,
                            size - oldRegionSize + region.size(), newCrc, &packed);
    if (spliced && !startIsBoundary)
        spliced->Proven = false;
    return spliced;
}

bool SplicedAsIntended(std::string_view stream, const SpliceLayout& layout) {
    const auto startByte = static_cast<std::size_t>(layout.StartBit / 8);
    if (startByte >= stream.size() || layout.Dictionary.size() > kWindow)
        return false;
    // The bits before the new ones in their byte are the stored stream's (the bytes before it
    // are never written).
    const unsigned below = (1u << (layout.StartBit % 8)) - 1;
    if (((static_cast<unsigned char>(stream[startByte]) ^ layout.StartByte) & below) != 0)
        return false;
    if (layout.SelfContained) {
        // Three bits of an empty stored block that is not the last (its padding to the byte
        // boundary is read by no inflater), its length and the length's complement.
        const std::uint64_t header = layout.StartBit;
        const auto aligned = static_cast<std::size_t>((header + 3 + 7) / 8);
        for (std::uint64_t bit = header; bit < header + 3; ++bit) {
            if ((static_cast<unsigned char>(stream[bit / 8]) >> (bit % 8) & 1) != 0)
                return false;
        }
        if (layout.Rest || aligned + 4 > stream.size() ||
            stream.substr(aligned, 4) != kEmptyStoredLength) {
            return false;
        }
        const std::string_view alone = stream.substr(aligned + 4);
        libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
        if (decompressor == nullptr)
            return false;
        std::string inflated(layout.Middle.size(), '\0');
        std::size_t consumed = 0;
        const auto result =
            libdeflate_deflate_decompress_ex(decompressor, alone.data(), alone.size(),
                                             inflated.data(), inflated.size(), &consumed, nullptr);
        libdeflate_free_decompressor(decompressor);
        return result == LIBDEFLATE_SUCCESS && consumed == alone.size() &&
               inflated == layout.Middle;
    }
    std::optional<std::uint64_t> stop;
    if (const auto& rest = layout.Rest) {
        const auto lowBits = static_cast<unsigned>(rest->Bit % 8);
        if (rest->Bit <= layout.StartBit || lowBits != rest->StoredBit % 8 ||
            rest->Bit / 8 >= stream.size()) {
            return false;
        }
        // The stored stream's bits from StoredBit on: those of its byte, then its whole bytes.
        const auto above = static_cast<unsigned>((0xFFu << lowBits) & 0xFFu);
        const auto whole = static_cast<std::size_t>(rest->Bit / 8) + (lowBits > 0 ? 1 : 0);
        if (lowBits > 0 &&
            ((static_cast<unsigned char>(stream[rest->Bit / 8]) ^ rest->StoredByte) & above) != 0) {
            return false;
        }
        if (stream.size() - whole != rest->Bytes ||
            Crc(0, stream.data() + whole, stream.size() - whole) != rest->Crc) {
            return false;
        }
        // Decoded after the same 32 KiB as in the stored stream (all a block refers back to).
        if (rest->Window.size() != kWindow || layout.Middle.size() < kWindow ||
            layout.Middle.substr(layout.Middle.size() - kWindow) != rest->Window) {
            return false;
        }
        stop = rest->Bit;
    }
    return InflatesTo(stream, layout.StartBit, layout.Dictionary, layout.Middle, stop);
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
