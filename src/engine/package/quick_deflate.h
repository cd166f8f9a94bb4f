// A deflate stream made quickly for small parts, for which a full compressor's set-up (hash
// tables of a hundred kilobytes or more cleared each call, Huffman codes built for every
// block) costs more than compressing their few kilobytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace inkveil::engine {

// The largest input QuickDeflate takes: positions fit 16 bits.
inline constexpr std::size_t kQuickDeflateMaxBytes = 0xFFFF;

// The raw deflate stream (RFC 1951) of bytes (at most kQuickDeflateMaxBytes): one block with
// the fixed Huffman codes, matches found greedily through a small hash table.
std::string QuickDeflate(std::string_view bytes);

}  // namespace inkveil::engine
