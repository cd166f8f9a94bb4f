#include "engine/package/quick_deflate.h"

#include "engine/package/byte_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace inkveil::engine {
namespace {

constexpr int kHashBits = 13;
constexpr std::size_t kMinMatch = 4;  // what the hash covers
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kWindow = 32768;
constexpr std::uint16_t kEmpty = 0xFFFF;
constexpr std::size_t kLongMatch = 8;
constexpr std::size_t kMatchEdge = 2;

struct Code {
    std::uint16_t Bits = 0;  // bit-reversed: written from the lowest bit
    std::uint8_t Length = 0;
};

constexpr std::uint16_t Reversed(std::uint16_t code, int length) {
    std::uint16_t out = 0;
    for (int i = 0; i < length; ++i)
        out = static_cast<std::uint16_t>((out << 1) | ((code >> i) & 1));
    return out;
}

// The fixed literal/length codes (RFC 1951, 3.2.6) and the five-bit distance codes, made by the
// compiler (a program that never deflates pays nothing for them at its start).
struct FixedCodes {
    std::array<Code, 288> Literal{};
    std::array<Code, 30> Distance{};
    constexpr FixedCodes() {
        for (int symbol = 0; symbol < 288; ++symbol) {
            int base = 0, length = 0, first = 0;
            if (symbol < 144) {
                base = 0x30, length = 8, first = 0;
            } else if (symbol < 256) {
                base = 0x190, length = 9, first = 144;
            } else if (symbol < 280) {
                base = 0, length = 7, first = 256;
            } else {
                base = 0xC0, length = 8, first = 280;
            }
            Literal[symbol] = {Reversed(static_cast<std::uint16_t>(base + symbol - first), length),
                               static_cast<std::uint8_t>(length)};
        }
        for (int symbol = 0; symbol < 30; ++symbol)
            Distance[symbol] = {Reversed(static_cast<std::uint16_t>(symbol), 5), 5};
    }
};

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The symbol of each match length 3..258 and of each distance, looked up rather than searched.
struct SymbolTables {
    std::array<std::uint8_t, kMaxMatch + 1> LengthSymbol{};  // index into kLength*
    std::array<std::uint8_t, 512> DistanceSymbol{};          // by distance - 1, or its >> 7 + 256
    constexpr SymbolTables() {
        for (int symbol = 0; symbol < 29; ++symbol) {
            const int end = symbol + 1 < 29 ? kLengthBase[symbol + 1] : kMaxMatch + 1;
            for (int length = kLengthBase[symbol]; length < end; ++length)
                LengthSymbol[length] = static_cast<std::uint8_t>(symbol);
        }
        LengthSymbol[kMaxMatch] = 28;
        for (int symbol = 0; symbol < 30; ++symbol) {
            const int end = symbol + 1 < 30 ? kDistanceBase[symbol + 1] : kWindow + 1;
            for (int distance = kDistanceBase[symbol]; distance < end; ++distance) {
                if (distance <= 256)
                    DistanceSymbol[distance - 1] = static_cast<std::uint8_t>(symbol);
                else
                    DistanceSymbol[256 + ((distance - 1) >> 7)] = static_cast<std::uint8_t>(symbol);
            }
        }
    }
    int Distance(std::size_t distance) const {
        return distance <= 256 ? DistanceSymbol[distance - 1]
                               : DistanceSymbol[256 + ((distance - 1) >> 7)];
    }
};

constexpr FixedCodes kCodes;
constexpr SymbolTables kSymbols;

std::uint32_t Load32(const unsigned char* at) {
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// Bits from the lowest up, as deflate packs them, into a buffer of the worst case's size.
class BitWriter {
  public:
    explicit BitWriter(char* out) : start_(out), out_(out) {}
    void Put(std::uint32_t bits, int count) {
        pending_ |= static_cast<std::uint64_t>(bits) << count_;
        count_ += count;
        if (count_ >= 32) {
            StoreLittle(out_, static_cast<std::uint32_t>(pending_));
            out_ += 4;
            pending_ >>= 32;
            count_ -= 32;
        }
    }
    // The bits from to end of another stream, whose bytes may be read eight at a time from any
    // bit of it; seven bytes at a time.
    void Copy(const unsigned char* stream, std::size_t from, std::size_t end) {
        for (; count_ >= 8; count_ -= 8) {
            *out_++ = static_cast<char>(pending_ & 0xFF);
            pending_ >>= 8;
        }
        // 56 bits read and written a time: the bit within a byte the reads start at, and how
        // many bits wait in pending_, are the same each time.
        const std::size_t chunks = (end - from) / 56;
        const unsigned char* in = stream + from / 8;
        const unsigned shift = from % 8;
        const std::uint64_t waiting = (std::uint64_t{1} << count_) - 1;
        for (std::size_t chunk = 0; chunk < chunks; ++chunk, in += 7) {
            const std::uint64_t word = pending_ | (LoadLittle64(in) >> shift) << count_;
            StoreLittle(out_, word);
            out_ += 7;
            pending_ = (word >> 56) & waiting;
        }
        from += chunks * 56;
        for (; from < end; from += 32) {
            const auto count = static_cast<int>(std::min<std::size_t>(end - from, 32));
            const std::uint64_t bits = LoadLittle64(stream + from / 8) >> (from % 8);
            Put(static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << count) - 1)), count);
        }
    }
    // How many bits are written so far.
    std::size_t Bit() const { return static_cast<std::size_t>(out_ - start_) * 8 + count_; }
    // Where the stream ends, its last byte filled up with zero bits.
    char* Finish() {
        for (; count_ > 0; count_ -= 8) {
            *out_++ = static_cast<char>(pending_ & 0xFF);
            pending_ >>= 8;
        }
        return out_;
    }

  private:
    char* start_;
    char* out_;
    std::uint64_t pending_ = 0;
    int count_ = 0;
};

// How many bytes from a and b on are the same, at most most.
std::size_t CommonLength(const unsigned char* a, const unsigned char* b, std::size_t most) {
    std::size_t length = 0;
#if defined(__SSE2__)
    while (length + 16 <= most) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + length));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + length));
        const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        if (same != 0xFFFF)
            return length + static_cast<std::size_t>(std::countr_one(same));
        length += 16;
    }
#endif
    while (length + 8 <= most) {
        // Loaded little-endian: the lowest differing bit names the first differing byte.
        const std::uint64_t differ = LoadLittle64(a + length) ^ LoadLittle64(b + length);
        if (differ != 0)
            return length + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
        length += 8;
    }
    while (length < most && a[length] == b[length])
        ++length;
    return length;
}

// The top bits of the product, as many as the table in use has.
std::uint32_t Hash(std::uint32_t four, int shift) {
    return (four * 2654435761u) >> shift;
}

// One block of fixed codes, written symbol by symbol.
class BlockWriter {
  public:
    // out has room for the worst case of size bytes: nine bits a byte (a literal's longest
    // code; a match takes fewer), the block's three bits and its end, and what a flush of 32
    // bits may leave over.
    static std::size_t Room(std::size_t size) { return size + size / 8 + 16; }

    explicit BlockWriter(char* out) : writer_(out) {
        writer_.Put(1, 1);  // the final block
        writer_.Put(1, 2);  // with the fixed codes
    }
    void Literal(unsigned char c) { writer_.Put(kCodes.Literal[c].Bits, kCodes.Literal[c].Length); }
    void Match(std::size_t length, std::size_t distance) {
        const int lengthSymbol = kSymbols.LengthSymbol[length];
        const Code& lengthCode = kCodes.Literal[257 + lengthSymbol];
        writer_.Put(lengthCode.Bits, lengthCode.Length);
        writer_.Put(static_cast<std::uint32_t>(length - kLengthBase[lengthSymbol]),
                    kLengthExtra[lengthSymbol]);
        const int distanceSymbol = kSymbols.Distance(distance);
        writer_.Put(kCodes.Distance[distanceSymbol].Bits, 5);
        writer_.Put(static_cast<std::uint32_t>(distance - kDistanceBase[distanceSymbol]),
                    kDistanceExtra[distanceSymbol]);
    }
    // The bits from to end of another stream, whose bytes may be read eight at a time from any
    // bit of it.
    void Copy(const unsigned char* stream, std::size_t from, std::size_t end) {
        writer_.Copy(stream, from, end);
    }
    std::size_t Bit() const { return writer_.Bit(); }
    // Where the stream ends, after the block's end.
    char* Finish() {
        writer_.Put(kCodes.Literal[256].Bits, kCodes.Literal[256].Length);
        return writer_.Finish();
    }

  private:
    BitWriter writer_;
};

void CheckSize(std::string_view bytes) {
    if (bytes.size() > kQuickDeflateMaxBytes)
        throw std::length_error("QuickDeflate: more than kQuickDeflateMaxBytes");
}

// What a stream says, from the start of its bytes on: a run of literals or a match (bytes Pos
// to End, from Source on; a run of literals is its own source), and the bit of the stream where
// it is written.
struct Token {
    std::uint16_t Pos = 0;
    std::uint16_t End = 0;
    std::uint16_t Source = 0;
    std::uint32_t Bit = 0;
    std::size_t Length() const { return std::size_t{End} - Pos; }
    std::size_t Distance() const { return std::size_t{Pos} - Source; }  // 0 for literals
};

// Matches found greedily through a small hash table; when Noted, what was written is noted in
// tokens too.
template <bool Noted>
void Compress(std::string_view bytes, BlockWriter& block, std::vector<Token>& tokens) {
    const auto* const data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    // The literals since the last match, noted as one token when the next match is (or the
    // part ends), from where and the bit where they began.
    std::size_t literalsFrom = 0, literalsBit = block.Bit();
    const auto noteLiterals = [&](std::size_t end) {
        if (end > literalsFrom) {
            tokens.push_back({static_cast<std::uint16_t>(literalsFrom),
                              static_cast<std::uint16_t>(end),
                              static_cast<std::uint16_t>(literalsFrom),
                              static_cast<std::uint32_t>(literalsBit)});
        }
    };
    // As much of the table as the part has positions, up to all of it: a small part clears
    // little.
    int bits = 9;
    while (bits < kHashBits && (std::size_t{1} << bits) < size)
        ++bits;
    const int shift = 32 - bits;
    std::array<std::uint16_t, 1 << kHashBits> table;
    std::fill_n(table.begin(), std::size_t{1} << bits, kEmpty);
    std::size_t at = 0;
    while (at + kMinMatch <= size) {
        const std::uint32_t four = Load32(data + at);
        std::uint16_t& slot = table[Hash(four, shift)];
        const std::size_t candidate = slot;
        slot = static_cast<std::uint16_t>(at);
        if (candidate == kEmpty || at - candidate > kWindow || Load32(data + candidate) != four) {
            block.Literal(data[at++]);
            continue;
        }
        const std::size_t length =
            kMinMatch + CommonLength(data + candidate + kMinMatch, data + at + kMinMatch,
                                     std::min(kMaxMatch, size - at) - kMinMatch);
        const std::size_t distance = at - candidate;
        if constexpr (Noted) {
            noteLiterals(at);
            tokens.push_back(
                {static_cast<std::uint16_t>(at), static_cast<std::uint16_t>(at + length),
                 static_cast<std::uint16_t>(candidate), static_cast<std::uint32_t>(block.Bit())});
        }
        block.Match(length, distance);
        // The positions inside the match, for later ones to find: all of a short match; the
        // first and last few of a long one, which is most likely repeated as a whole.
        const std::size_t end = at + length;
        const std::size_t last = std::min(end, size - kMinMatch + 1);
        for (std::size_t inside = at + 1; inside < last; ++inside) {
            if (length > kLongMatch && inside == at + kMatchEdge + 1 && end - kMatchEdge > inside) {
                inside = end - kMatchEdge;
                if (inside >= last)
                    break;  // the match's last positions have fewer than four bytes after them
            }
            table[Hash(Load32(data + inside), shift)] = static_cast<std::uint16_t>(inside);
        }
        at = end;
        if constexpr (Noted) {
            literalsFrom = at;
            literalsBit = block.Bit();
        }
    }
    while (at < size)
        block.Literal(data[at++]);
    if constexpr (Noted)
        noteLiterals(size);
}

using quick_deflate::Segment;

constexpr std::size_t kSyncBytes = 8;  // what counts as the same again after a difference
constexpr std::size_t kMaxSkip = 32;   // how far on in the new bytes that is looked for
constexpr std::size_t kMaxShift = 8;   // and how much further or nearer in the earlier ones

// The stretches of cur that are the same as stretches of prev, in the order of both, found by
// comparing the two from the start and, after each difference, looking a little further on in
// both for where they agree again. False once more than maxOther bytes of cur are in none.
bool Align(const unsigned char* cur, std::size_t n, const unsigned char* prev, std::size_t m,
           std::size_t maxOther, std::vector<Segment>& segments) {
    segments.clear();
    std::size_t i = 0, j = 0, other = 0;
    while (i < n) {
        if (j < m) {
            const std::size_t same = CommonLength(cur + i, prev + j, std::min(n - i, m - j));
            if (same >= kSyncBytes || (same > 0 && (i + same == n || j + same == m))) {
                segments.push_back({i, j, same});
                i += same;
                j += same;
                continue;
            }
        }
        // The first a (then the nearest b) at which kSyncBytes of cur from i + a are those of
        // prev from j + b.
        bool found = false;
        std::size_t skip = 0, prevSkip = 0;
        for (std::size_t a = 0; a <= kMaxSkip && !found && i + a + kSyncBytes <= n; ++a) {
            const std::uint64_t key = LoadLittle64(cur + i + a);
            const std::size_t low = a > kMaxShift ? a - kMaxShift : 0;
            const std::size_t room = m >= j + kSyncBytes ? m - j - kSyncBytes + 1 : 0;
            const std::size_t high = std::min(a + kMaxShift + 1, room);    // b < high
            if (a > 0 && a < high && LoadLittle64(prev + j + a) == key) {  // the same length
                found = true;
                skip = prevSkip = a;
                break;
            }
            for (std::size_t b = low; b < high; ++b) {
                if (LoadLittle64(prev + j + b) == key && (a > 0 || b > 0)) {
                    found = true;
                    skip = a;
                    prevSkip = b;
                    break;
                }
            }
        }
        if (!found)
            return other + (n - i) <= maxOther;
        other += skip;
        if (other > maxOther)
            return false;
        i += skip;
        j += prevSkip;
    }
    return other <= maxOther;
}

// cur written after an earlier part prev, given the stretches they have the same and
// prev's tokens and stream (readable eight bytes at a time from any of its bits). A token of
// prev that lies in such a stretch, and for a match its source too, says the same of cur: its
// bits are copied where the distance is the same in cur, else the match is written at cur's
// distance. The rest is written as literals, or as matches at the distance of prev's token
// there, or the last one written, where cur's bytes repeat at that distance.
void Rewrite(const unsigned char* cur, std::size_t n, const std::vector<Segment>& segments,
             const std::vector<Token>& tokens, std::size_t endBit, const unsigned char* stream,
             BlockWriter& block) {
    const std::size_t count = tokens.size();
    const auto bitOf = [&](std::size_t token) -> std::size_t {
        return token < count ? tokens[token].Bit : endBit;
    };
    std::size_t copyFrom = 0, copyEnd = 0;  // prev's bits to be copied still
    const auto flush = [&]() {
        if (copyEnd > copyFrom)
            block.Copy(stream, copyFrom, copyEnd);
        copyFrom = copyEnd = 0;
    };
    const auto copy = [&](std::size_t first, std::size_t last) {
        const std::size_t from = bitOf(first);
        if (copyEnd != from) {
            flush();
            copyFrom = from;
        }
        copyEnd = bitOf(last);
    };
    std::size_t q = 0, t = 0, lastDistance = 0;
    const auto literals = [&](std::size_t many) {
        flush();
        for (; many > 0; --many)
            block.Literal(cur[q++]);
    };
    // One step where no token of prev is taken.
    const auto step = [&](std::size_t distance) {
        flush();
        if (distance != 0 && distance <= q && distance <= kWindow) {
            const std::size_t length =
                CommonLength(cur + q, cur + q - distance, std::min(kMaxMatch, n - q));
            if (length >= kMinMatch) {
                block.Match(length, distance);
                lastDistance = distance;
                q += length;
                return;
            }
        }
        block.Literal(cur[q++]);
    };
    // The stretch, up to the k-th, that holds the byte of prev at source (before q's), if any.
    const auto holding = [&](std::size_t source, std::size_t k) -> const Segment* {
        const auto after = std::upper_bound(
            segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(k) + 1, source,
            [](std::size_t at, const Segment& x) { return at < x.Prev; });
        if (after == segments.begin() || source >= (after - 1)->Prev + (after - 1)->Length)
            return nullptr;
        return &*(after - 1);
    };
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const Segment& s = segments[k];
        while (q < s.Cur)
            step(lastDistance);
        const std::size_t curEnd = s.Cur + s.Length;
        const std::size_t prevEnd = s.Prev + s.Length;
        while (q < curEnd) {
            const std::size_t p = s.Prev + (q - s.Cur);
            while (t < count && tokens[t].End <= p)
                ++t;
            if (t == count) {  // not for tokens that cover prev, but never read past them
                step(lastDistance);
                continue;
            }
            const Token& token = tokens[t];
            const std::size_t distance0 = token.Distance();
            if (token.Pos != p) {  // inside a token not taken whole
                if (distance0 == 0) {
                    literals(std::min<std::size_t>(token.End, prevEnd) - p);
                } else {
                    const std::size_t source = token.Source + (p - token.Pos);
                    const Segment* from = holding(source, k);
                    step(from != nullptr ? q - (from->Cur + (source - from->Prev)) : distance0);
                }
                continue;
            }
            // The tokens from here on that lie in the stretch, matches with their sources.
            std::size_t last = t;
            while (last < count) {
                if (tokens[last].End > prevEnd || tokens[last].Source < s.Prev)
                    break;
                ++last;
            }
            if (last > t) {
                copy(t, last);
                q += tokens[last - 1].End - p;
                t = last;
                continue;
            }
            if (distance0 == 0) {  // literals on past the stretch
                literals(prevEnd - p);
                continue;
            }
            // A match whose source is not in this stretch: in which, if any.
            std::size_t distance = distance0;
            const std::size_t length = token.Length();
            if (const Segment* from = holding(token.Source, k)) {
                distance = q - (from->Cur + (token.Source - from->Prev));
                if (token.End <= prevEnd && token.Source + length <= from->Prev + from->Length &&
                    distance <= kWindow) {
                    if (distance == distance0) {
                        copy(t, t + 1);
                    } else {
                        flush();
                        block.Match(length, distance);
                    }
                    lastDistance = distance;
                    q += length;
                    ++t;
                    continue;
                }
            }
            step(distance);
        }
    }
    while (q < n)
        step(lastDistance);
    flush();
}

// About how many bits prev's stream took for the stretches cur has the same (and nine for each
// of cur's other bytes), for judging what Rewrite made of cur.
std::size_t ExpectedBits(std::size_t n, const std::vector<Segment>& segments,
                         const std::vector<Token>& tokens, std::size_t endBit) {
    const auto bitAt = [&](std::size_t at) -> std::size_t {
        const auto after =
            std::upper_bound(tokens.begin(), tokens.end(), at,
                             [](std::size_t x, const Token& t) { return x < t.Pos; });
        if (after == tokens.begin())
            return 0;
        const Token& token = *(after - 1);
        const std::size_t next = after == tokens.end() ? endBit : after->Bit;
        if (at >= token.End)
            return next;
        return token.Bit + (next - token.Bit) * (at - token.Pos) / token.Length();
    };
    std::size_t bits = 0, same = 0;
    for (const Segment& s : segments) {
        bits += bitAt(s.Prev + s.Length) - bitAt(s.Prev);
        same += s.Length;
    }
    return bits + (n - same) * 9;
}

}  // namespace

std::string QuickDeflate(std::string_view bytes) {
    CheckSize(bytes);
    std::string out(BlockWriter::Room(bytes.size()), '\0');
    BlockWriter block(out.data());
    std::vector<Token> none;
    Compress<false>(bytes, block, none);
    out.resize(static_cast<std::size_t>(block.Finish() - out.data()));
    return out;
}

struct QuickDeflater::Base {
    std::string Bytes;
    std::string Packed;  // and eight bytes more, for reading its bits eight bytes at a time
    // Noted when a part is first written after this one: most parts never are.
    bool Noted = false;
    std::vector<Token> Tokens;
    std::size_t EndBit = 0;  // where the block's end is written
    std::uint64_t LastUse = 0;
};

QuickDeflater::QuickDeflater() = default;
QuickDeflater::~QuickDeflater() = default;

std::string QuickDeflater::Deflate(std::string_view bytes) {
    CheckSize(bytes);
    ++uses_;
    const auto* const data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    // The part before that begins the same way for longest (as far as kAlikeFor), or is the
    // same.
    Base* like = nullptr;
    std::size_t likeFor = 0;
    for (const std::unique_ptr<Base>& base : bases_) {
        const std::size_t same =
            CommonLength(data, reinterpret_cast<const unsigned char*>(base->Bytes.data()),
                         std::min({size, base->Bytes.size(), kAlikeFor}));
        if (same > likeFor ||
            (same == likeFor && like != nullptr && base->LastUse > like->LastUse)) {
            like = base.get();
            likeFor = same;
        }
    }
    if (like != nullptr && like->Bytes == bytes) {
        like->LastUse = uses_;
        return like->Packed.substr(0, like->Packed.size() - 8);
    }
    // Written into memory kept from part to part (only what a stream fills is touched), and
    // copied out.
    if (work_.size() < BlockWriter::Room(size))
        work_.resize(BlockWriter::Room(size));
    BlockWriter block(work_.data());
    const auto written = [&]() {
        return std::string_view(work_.data(),
                                static_cast<std::size_t>(block.Finish() - work_.data()));
    };
    std::vector<Segment>& segments = segments_;
    if (like != nullptr && likeFor >= kMinAlike &&
        Align(data, size, reinterpret_cast<const unsigned char*>(like->Bytes.data()),
              like->Bytes.size(), size / kOtherShare, segments)) {
        like->LastUse = uses_;
        if (!like->Noted) {
            // Its tokens, from deflating it again (to the same stream) with them noted.
            std::string stream(BlockWriter::Room(like->Bytes.size()) + 8, '\0');
            BlockWriter again(stream.data());
            Compress<true>(like->Bytes, again, like->Tokens);
            like->EndBit = again.Bit();
            stream.resize(static_cast<std::size_t>(again.Finish() - stream.data()));
            stream.append(8, '\0');
            like->Packed = std::move(stream);
            like->Noted = true;
        }
        Rewrite(data, size, segments, like->Tokens, like->EndBit,
                reinterpret_cast<const unsigned char*>(like->Packed.data()), block);
        // Kept unless it came out clearly larger than the part before did for the same bytes.
        if (block.Bit() * kLargerBy <=
            ExpectedBits(size, segments, like->Tokens, like->EndBit) * (kLargerBy + 1) +
                kLargerBy * 64)
            return std::string(written());
        block = BlockWriter(work_.data());
    }
    // Deflated afresh, and kept for the parts after it, in place of the one used longest ago.
    std::unique_ptr<Base> fresh;
    if (bases_.size() < kBases) {
        fresh = std::make_unique<Base>();
    } else {
        const auto oldest =
            std::min_element(bases_.begin(), bases_.end(),
                             [](const auto& a, const auto& b) { return a->LastUse < b->LastUse; });
        fresh = std::move(*oldest);
        bases_.erase(oldest);
    }
    fresh->Tokens.clear();
    fresh->Noted = false;
    std::vector<Token> none;
    Compress<false>(bytes, block, none);
    const std::string_view out = written();
    fresh->Bytes.assign(bytes);
    fresh->Packed.reserve(out.size() + 8);
    fresh->Packed.assign(out);
    fresh->Packed.append(8, '\0');
    fresh->LastUse = uses_;
    bases_.push_back(std::move(fresh));
    return std::string(out);
}

}  // namespace inkveil::engine
