// A deflate stream made quickly for small parts, for which a full compressor's set-up (hash
// tables of a hundred kilobytes or more cleared each call, Huffman codes built for every
// block) costs more than compressing their few kilobytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace inkveil::engine {

// The largest input QuickDeflate takes: positions fit 16 bits.
inline constexpr std::size_t kQuickDeflateMaxBytes = 0xFFFF;
// A start at least this long that a part shares with one of the last parts deflated is kept
// deflated, for the parts after that begin with it too.
inline constexpr std::size_t kQuickSharedStartBytes = 256;
// How many recent parts are compared with, and how many starts are kept.
inline constexpr std::size_t kQuickKeptStarts = 4;

// Raw deflate streams (RFC 1951) of the parts of one package, each made on its own: one block
// with the fixed Huffman codes, matches found greedily through a small hash table. The parts
// of one document often begin alike (a header's root element declares the same dozens of
// namespaces as the next one's): a start shared with a recent part is deflated once, its
// matches kept inside it, and each later part that begins with it carries on from its stream.
// The streams depend on the parts given before, in order, and each inflates to its part alone.
class QuickDeflater {
  public:
    QuickDeflater();
    ~QuickDeflater();
    QuickDeflater(const QuickDeflater&) = delete;
    QuickDeflater& operator=(const QuickDeflater&) = delete;

    // The stream of bytes (at most kQuickDeflateMaxBytes).
    std::string Deflate(std::string_view bytes);

    static constexpr int kHashBits = 13;
    using HashTable = std::array<std::uint16_t, 1 << kHashBits>;

  private:
    struct Start;
    std::unique_ptr<HashTable> table_ = std::make_unique<HashTable>();
    std::vector<std::unique_ptr<Start>> starts_;
    std::vector<std::string> recent_;  // the last parts deflated
    std::size_t nextRecent_ = 0;       // the oldest of them, once there are kQuickKeptStarts
    std::uint64_t uses_ = 0;
};

// The stream of bytes (at most kQuickDeflateMaxBytes) on its own.
std::string QuickDeflate(std::string_view bytes);

}  // namespace inkveil::engine
