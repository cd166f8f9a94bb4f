// Writing a large part whose bytes change in a few places without deflating it all again: its
// stored deflate stream is kept up to a block boundary before the first change, the bytes from
// there to a block boundary at least 32 KiB past the last change are deflated anew (the 32 KiB
// before them as the compressor's dictionary; to the part's end, on their own), and the rest
// of the stored stream follows, its bits moved to where the new ones end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xml/xml_patch.h"

namespace inkveil::engine {

struct SplicedStream {
    std::string Packed;  // raw deflate
    std::uint64_t Size = 0;
    std::uint32_t Crc = 0;  // of the inflated bytes, from the stored part's and the patches'
    // Whether the splice showed that the stream inflates to exactly the stored part's bytes
    // with the patches applied (see SplicedAsIntended), given that the stored stream is the one
    // those bytes were inflated from, its final block ending at its last byte. A stream not
    // shown so, or spliced from a stored stream that cannot be vouched for, is inflated whole
    // and checked (InflatesAsDeclared) before it is written.
    bool Proven = false;
};

// The stream of a part stored as packed (raw deflate of size bytes with that CRC-32) with the
// patches applied to its inflated bytes. Nothing when the stream does not inflate as it should,
// a patch is not where it should be, or the changes are so far apart that the bytes between
// them would have to be held: the part is then written whole.
//
// Deflate decodes a block from the bytes inflated before it (the last 32 KiB of them) and its
// own bits alone. So the new stream inflates as intended when: its bits up to the start are
// the stored stream's up to one of its block boundaries (with the blocks before it not the
// last); the new blocks inflate, after the 32 KiB before that boundary, to exactly the bytes
// from there to a later boundary as they become; and, where the stored stream goes on after
// that boundary, its bits follow from the same bit of a byte (its stored blocks are aligned to
// bytes) right where the new blocks end a block that is not the last, with the 32 KiB before
// the same bytes as in the stored part. That is what is checked, with the new blocks inflated
// alone. The boundaries must be block ends of the stream decoded from its first bit: those
// zlib's inflater stops at, or those FindBlockEnds finds (decoding the codes alone from the
// first bit), from which zlib then inflates the stored bits to exactly the original bytes up
// to the later boundary, or the stream's end. A start found from the end back
// (FindLastBlocksStart) is only shown to decode from there on (a stored block's bytes may hold
// bits that do so from a place no inflater reaching them from the first bit takes as a
// block's start): the splice is proven only when it is among the ends FindBlockEnds finds.
std::optional<SplicedStream> SpliceDeflateStream(const std::string& packed, std::uint64_t size,
                                                 std::uint32_t crc,
                                                 const std::vector<XmlPatch>& patches);

// Where each block of a raw deflate stream but the last ends: the bit in the stream and the
// bytes inflated before it. Found by decoding the blocks' codes without writing what they
// inflate to; nothing when the stream is not one this reads to its end at exactly size bytes.
// Given enough, the blocks up to the first that ends there or beyond (the rest unread).
struct DeflateBlockEnd {
    std::uint64_t Bit = 0;
    std::uint64_t Out = 0;
};
std::optional<std::vector<DeflateBlockEnd>> FindBlockEnds(std::string_view packed,
                                                          std::uint64_t size,
                                                          std::uint64_t enough = UINT64_MAX);

// The start of the last blocks of the stream of original (its bit, and the bytes inflated
// before it) for a change at atMost or after: the last place, found from the stream's end back
// (over its last sixteenth at most, and about twice as far as the change is from the end, in
// proportion, with 128 KiB more), where a block of its own codes starts whose blocks decode on to
// the stream's last byte and, inflated after the bytes before them, give the rest of original. For
// a change near the end of a large part this costs a few of its blocks, where FindBlockEnds
// decodes all before them. Nothing when no such place is found there (stored blocks and blocks
// of fixed codes are passed over: where they start is not told by their own bits).
std::optional<DeflateBlockEnd> FindLastBlocksStart(std::string_view packed,
                                                   std::string_view original, std::uint64_t atMost);

// As SpliceDeflateStream, for a part whose inflated bytes (original, with that CRC-32) are at
// hand: the stream is not inflated whole again, only its block ends are found and the blocks
// around the changes inflated to check them against original; the new stream is made in packed's
// memory (packed is left empty when it is).
std::optional<SplicedStream> SpliceDeflateStream(std::string&& packed, std::string_view original,
                                                 std::uint32_t crc,
                                                 const std::vector<XmlPatch>& patches);

// Appends to out, which ends on a byte boundary, empty deflate blocks that end at bit lowBits
// (0 to 7) of a byte, and that byte with the bits of next from there on.
void AppendEmptyBlocksThen(std::string& out, unsigned lowBits, unsigned char next);

// The stored stream's bits that a spliced stream goes on with (see SpliceLayout).
struct SpliceTail {
    std::uint64_t Bit = 0;         // where they go on in the new stream
    std::uint64_t StoredBit = 0;   // and where they are in the stored stream
    unsigned char StoredByte = 0;  // the stored stream's byte StoredBit is in
    // The stored stream's whole bytes after StoredBit: how many and their CRC-32.
    std::uint64_t Bytes = 0;
    std::uint32_t Crc = 0;
    std::string_view Window;  // the 32 KiB the stored stream inflates to before StoredBit
};

// How a spliced stream is made: the stored stream's bits up to StartBit (StartByte is the
// stored stream's byte that bit is in), then new blocks that inflate to Middle after the bytes
// before them (Dictionary: the 32 KiB before, or all there are), then, when there is a Rest,
// the stored stream's bits from a block boundary on.
struct SpliceLayout {
    std::uint64_t StartBit = 0;
    unsigned char StartByte = 0;
    std::string_view Dictionary;
    std::string_view Middle;
    std::optional<SpliceTail> Rest;
    // Without a Rest: the new blocks are an empty stored block from StartBit (to a byte
    // boundary), then a stream of their own that refers to nothing before it.
    bool SelfContained = false;
};

// Whether stream is made as layout says: its bits before StartBit those of StartByte, the
// bits from there on (zlib's inflater, after Dictionary) exactly Middle, and then either the
// end of the stream in its last byte or, with Rest, the end of a block that is not the last
// exactly at Rest->Bit, from the same bit of a byte as StoredBit, and from there on the stored
// stream's bits, after a Middle that ends with Rest->Window. SelfContained: the empty stored
// block, and libdeflate, with no bytes before, inflating the rest to exactly Middle (any
// inflater then does, whatever came before).
bool SplicedAsIntended(std::string_view stream, const SpliceLayout& layout);

// Whether the stream inflates to exactly its size with its CRC-32; inflated into buffer, whose
// memory is used.
bool InflatesAsDeclared(const SplicedStream& stream, std::string& buffer);

}  // namespace inkveil::engine
