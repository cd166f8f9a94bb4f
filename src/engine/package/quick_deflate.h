// A deflate stream made quickly for small parts, for which a full compressor's set-up (hash
// tables of a hundred kilobytes or more cleared each call, Huffman codes built for every
// block) costs more than compressing their few kilobytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace inkveil::engine {

// The largest input QuickDeflate takes: positions fit 16 bits.
inline constexpr std::size_t kQuickDeflateMaxBytes = 0xFFFF;

// The raw deflate stream (RFC 1951) of bytes (at most kQuickDeflateMaxBytes): one block with
// the fixed Huffman codes, matches found greedily through a small hash table.
std::string QuickDeflate(std::string_view bytes);

namespace quick_deflate {
// A stretch of a part's bytes that is the same as one of the part it is written after.
struct Segment {
    std::size_t Cur = 0;
    std::size_t Prev = 0;
    std::size_t Length = 0;
};
}  // namespace quick_deflate

// Deflates the new parts of one archive in turn, each to a stream of its own as QuickDeflate
// does. A part much like one deflated before (the headers of a document differ in a few ids and
// numbers) takes that one's matches where their bytes are the same, rather than searching for
// them again: about as small a stream, in a fraction of the time. A part the same as one before
// gets that one's stream.
class QuickDeflater {
  public:
    QuickDeflater();
    ~QuickDeflater();
    QuickDeflater(const QuickDeflater&) = delete;
    QuickDeflater& operator=(const QuickDeflater&) = delete;

    // The raw deflate stream of bytes (at most kQuickDeflateMaxBytes).
    std::string Deflate(std::string_view bytes);

  private:
    struct Base;
    // How many parts deflated afresh are kept to be taken after.
    static constexpr std::size_t kBases = 4;
    // How many first bytes a part shares with one kept before that one is looked at.
    static constexpr std::size_t kMinAlike = 128;
    // How far the first bytes are compared in choosing the part to write one after.
    static constexpr std::size_t kAlikeFor = 256;
    // At most 1/kOtherShare of a part's bytes may differ from the one it is written after.
    static constexpr std::size_t kOtherShare = 16;
    // A part so written is deflated afresh when its stream is larger by more than 1/kLargerBy
    // than the one it is written after took for the bytes they have the same.
    static constexpr std::size_t kLargerBy = 50;

    std::vector<std::unique_ptr<Base>> bases_;
    std::string work_;
    std::vector<quick_deflate::Segment> segments_;  // memory kept from part to part
    std::uint64_t uses_ = 0;
};

}  // namespace inkveil::engine
