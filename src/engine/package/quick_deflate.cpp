#include "engine/package/quick_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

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

// Bits from the lowest up, as deflate packs them, into a buffer of the worst case's size.
class BitWriter {
  public:
    explicit BitWriter(char* out) : out_(out) {}
    void Put(std::uint32_t bits, int count) {
        pending_ |= static_cast<std::uint64_t>(bits) << count_;
        count_ += count;
        if (count_ >= 32) {
            for (int i = 0; i < 4; ++i)
                out_[i] = static_cast<char>((pending_ >> (8 * i)) & 0xFF);
            out_ += 4;
            pending_ >>= 32;
            count_ -= 32;
        }
    }
    // Where the stream ends, its last byte filled up with zero bits.
    char* Finish() {
        for (; count_ > 0; count_ -= 8) {
            *out_++ = static_cast<char>(pending_ & 0xFF);
            pending_ >>= 8;
        }
        return out_;
    }

  private:
    char* out_;
    std::uint64_t pending_ = 0;
    int count_ = 0;
};

std::uint32_t Load32(const unsigned char* at) {
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// Little-endian, as the lowest differing bit then names the first differing byte.
std::uint64_t Load64(const unsigned char* at) {
    std::uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, at, 8);
    } else {
        for (int i = 0; i < 8; ++i)
            value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    }
    return value;
}

// The top bits of the product, as many as the table in use has.
std::uint32_t Hash(std::uint32_t four, int shift) {
    return (four * 2654435761u) >> shift;
}

}  // namespace

std::string QuickDeflate(std::string_view bytes) {
    if (bytes.size() > kQuickDeflateMaxBytes)
        throw std::length_error("QuickDeflate: more than kQuickDeflateMaxBytes");
    // At most nine bits a byte (a literal's longest code; a match takes fewer), the block's
    // three bits and its end, and what a flush of 32 bits may leave over.
    std::string out(bytes.size() + bytes.size() / 8 + 16, '\0');
    BitWriter writer(out.data());
    writer.Put(1, 1);  // the final block
    writer.Put(1, 2);  // with the fixed codes
    const auto literal = [&](unsigned char c) {
        writer.Put(kCodes.Literal[c].Bits, kCodes.Literal[c].Length);
    };
    const auto* const data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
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
            literal(data[at++]);
            continue;
        }
        std::size_t length = kMinMatch;
        const std::size_t most = std::min(kMaxMatch, size - at);
        while (length + 8 <= most) {
            const std::uint64_t differ =
                Load64(data + candidate + length) ^ Load64(data + at + length);
            if (differ != 0) {
                length += static_cast<std::size_t>(std::countr_zero(differ)) / 8;
                break;
            }
            length += 8;
        }
        if (length + 8 > most) {
            while (length < most && data[candidate + length] == data[at + length])
                ++length;
        }
        const int lengthSymbol = kSymbols.LengthSymbol[length];
        const Code& lengthCode = kCodes.Literal[257 + lengthSymbol];
        writer.Put(lengthCode.Bits, lengthCode.Length);
        writer.Put(static_cast<std::uint32_t>(length - kLengthBase[lengthSymbol]),
                   kLengthExtra[lengthSymbol]);
        const std::size_t distance = at - candidate;
        const int distanceSymbol = kSymbols.Distance(distance);
        writer.Put(kCodes.Distance[distanceSymbol].Bits, 5);
        writer.Put(static_cast<std::uint32_t>(distance - kDistanceBase[distanceSymbol]),
                   kDistanceExtra[distanceSymbol]);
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
    }
    while (at < size)
        literal(data[at++]);
    writer.Put(kCodes.Literal[256].Bits, kCodes.Literal[256].Length);
    out.resize(static_cast<std::size_t>(writer.Finish() - out.data()));
    return out;
}

}  // namespace inkveil::engine
