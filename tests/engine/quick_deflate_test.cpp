// The deflate stream of small parts inflates to exactly the bytes given, whatever they hold, and
// whatever was deflated before it by the same deflater.
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <random>
#include <string>
#include <vector>

#include "engine/package/quick_deflate.h"

namespace inkveil::testing {

using inkveil::engine::kQuickDeflateMaxBytes;
using inkveil::engine::QuickDeflate;
using inkveil::engine::QuickDeflater;

namespace {

// Unpacks a raw deflate stream, one without a zlib or gzip wrapper, into a buffer of exactly the
// given size. That size must be the length of the original: a stream holding more fails for want
// of room. One holding less succeeds, because the count is asked for through got, and then comes
// back short, so that the caller's comparison fails.
std::string Inflated(const std::string& packed, std::size_t size) {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    std::string bytes(size, '\0');
    std::size_t got = 0;
    const auto result = libdeflate_deflate_decompress(decompressor, packed.data(), packed.size(),
                                                      bytes.data(), bytes.size(), &got);
    libdeflate_free_decompressor(decompressor);
    // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and so
    // can't stand in a function that returns a string.
    EXPECT_EQ(result, LIBDEFLATE_SUCCESS);
    bytes.resize(got);
    return bytes;
}

// Covers the stateless function: each input is packed alone, inflated by libdeflate, and compared
// byte for byte. Bounds on the packed size and on the input length follow the round trips.
TEST(QuickDeflate, InflatesToTheBytesGiven) {
    // A fixed seed gives the same sequence from run to run, so that a failing input can be had
    // again.
    std::mt19937 random(7);
    const auto noise = [&](std::size_t size) {
        std::string bytes(size, '\0');
        // The conversion to char keeps the low eight bits of each number, so zero bytes and bytes
        // above 127 turn up too.
        for (char& c : bytes)
            c = static_cast<char>(random());
        return bytes;
    };
    std::string everyByte;
    // The counter is an int because a char could not reach 256 and the loop would not end. Three
    // copies of the result are 768 bytes, in which the second and third can be matched at a
    // distance of 256.
    for (int c = 0; c < 256; ++c)
        everyByte += static_cast<char>(c);
    std::string markup;
    // 40000 bytes are more than deflate's window of 32768, so the last paragraphs can't refer back
    // to the first. The current size goes into each paragraph, which keeps neighbours alike but
    // not equal.
    while (markup.size() < 40000)
        markup += "<w:p><w:r><w:t xml:space=\"preserve\">第 " + std::to_string(markup.size()) +
                  " 节</w:t></w:r></w:p>";
    // A block repeated just within and just beyond the window, and runs longer than the
    // longest match.
    const std::string block = noise(300);
    // The second block starts at 300 + 32468 = 32768, so its distance from the first is the
    // largest that deflate can express. The third starts at 33070: too far from the first, but
    // only 302 from the second. A distance that is one too large, or a stale position, would give
    // other bytes.
    const std::string farApart = block + noise(32768 - 300) + block + noise(2) + block;
    // Deflate's longest match is 258 bytes. The run of 259 is thus one literal and one full match,
    // the run of 258 falls one short of that, and 1000 needs several matches in a row. The last
    // case has exactly the greatest length allowed.
    const struct {
        const char* What;
        std::string Bytes;
    } cases[] = {
        {"empty", ""},
        {"one byte", "a"},
        {"shorter than a match", "abc"},
        {"one match long", "abcd"},
        {"every byte value", everyByte + everyByte + everyByte},
        {"noise", noise(5000)},
        {"runs", std::string(1000, 'x') + std::string(259, 'y') + std::string(258, 'z') + "x"},
        {"markup", markup},
        {"far apart", farApart},
        {"the largest input", noise(100) + std::string(kQuickDeflateMaxBytes - 100, ' ')},
    };
    for (const auto& tested : cases) {
        const std::string packed = QuickDeflate(tested.Bytes);
        EXPECT_EQ(Inflated(packed, tested.Bytes.size()), tested.Bytes) << tested.What;
    }
    // Markup deflates to a fraction of its size; noise to barely more than its own.
    EXPECT_LT(QuickDeflate(markup).size(), markup.size() / 5);
    // The bound is nine bits for a byte, the longest literal in deflate's fixed code, and eight
    // bytes for the framing: 5000 * 9 / 8 + 8 = 5633.
    EXPECT_LT(QuickDeflate(noise(5000)).size(), 5000 * 9 / 8 + 8);
    // One byte more than the largest input above is refused with an exception, so the limit itself
    // is still allowed.
    EXPECT_THROW(QuickDeflate(std::string(kQuickDeflateMaxBytes + 1, ' ')), std::length_error);
}

// The generator is taken by reference so that successive calls go on through its sequence; a copy
// would give the same bytes each time.
std::string Noise(std::mt19937& random, std::size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// A header part as the engine writes them, with its section's number and its ids.
std::string Header(int section, const std::string& id, const std::string& spid) {
    // The id and the spid each go in at two places and the section number at one. A change in
    // their lengths therefore moves the text between them by differing amounts, which a deflater
    // that reuses earlier work has to follow.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:hdr "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
           "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
           "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
           "xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\">"
           "<w:sdt><w:sdtPr><w:id w:val=\"" +
           id +
           "\"/><w:docPartObj><w:docPartGallery w:val=\"Watermarks\"/><w:docPartUnique/>"
           "</w:docPartObj></w:sdtPr><w:sdtContent><w:p><w:pPr><w:pStyle w:val=\"Header\"/>"
           "</w:pPr><w:r><w:pict><v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" "
           "o:spt=\"136\"><v:formulas><v:f eqn=\"sum #0 0 10800\"/><v:f eqn=\"prod #0 2 1\"/>"
           "<v:f eqn=\"sum 21600 0 @1\"/><v:f eqn=\"sum 0 0 @2\"/><v:f eqn=\"sum 21600 0 @3\"/>"
           "</v:formulas></v:shapetype><v:shape id=\"PowerPlusWaterMarkObject" +
           id + "\" o:spid=\"_x0000_s" + spid +
           "\" type=\"#_x0000_t136\" style=\"position:absolute;margin-left:0;margin-top:0;"
           "width:415pt;height:103pt;rotation:315;z-index:-251655" +
           spid +
           ";mso-position-horizontal:center;mso-position-horizontal-relative:margin\">"
           "<v:textpath style=\"font-family:&quot;宋体&quot;;font-size:1pt\" string=\"内部资料\"/>"
           "</v:shape></w:pict></w:r><w:r><w:t>第 " +
           std::to_string(section) + " 节</w:t></w:r></w:p></w:sdtContent></w:sdt></w:hdr>";
}

// Covers the deflater that keeps state between parts. What it writes for a part may depend on
// those before it, so the order within a series is part of the case.
TEST(QuickDeflater, PartsLikeOnesBeforeInflateToTheirBytes) {
    std::mt19937 random(11);
    const std::string first = Header(1, "1510277553", "2049");
    std::string long1 = first;
    // The appended numbers differ from paragraph to paragraph, and the length passes the window of
    // 32768, so matches near the end can't reach the beginning.
    while (long1.size() < 40000)
        long1 += "<w:p><w:r><w:t>" + std::to_string(long1.size() * 7919) + "</w:t></w:r></w:p>";
    std::string long2 = long1;
    // Three bytes become four here, and the next line takes one out at 39000. Between the two
    // places the text is shifted by one against long1; before and after them it lines up again.
    long2.replace(20000, 3, "xyz0");
    long2.replace(39000, 1, "");
    std::string flipped = first;  // a byte changed every 97
    // Flipping one bit is sure to change the byte while the length stays the same, so the
    // stretches between the changes remain equal and at their old positions.
    for (std::size_t at = 64; at < flipped.size(); at += 97)
        flipped[at] = static_cast<char>(flipped[at] ^ 0x20);
    // Put twice in a row after a short common beginning, these bytes repeat at a distance of 200
    // within the new part and are found nowhere in the part before it.
    const std::string tail = Noise(random, 200);
    // Each series goes through one deflater; every part is compared with what QuickDeflate
    // makes of it alone.
    const struct {
        const char* What;
        std::vector<std::string> Parts;
    } series[] = {
        {"ids of the same length",
         {first, Header(2, "7982483021", "2050"), Header(3, "1161626589", "2051")}},
        {"ids and numbers longer and shorter",
         {first, Header(12, "798248302", "20500"), Header(100, "11616265891", "205"),
          Header(7, "1", "2")}},
        {"the same part again", {first, first, first}},
        {"a prefix of the part before, and the part before with more after it",
         {first, first.substr(0, first.size() / 2), first + first.substr(0, 700), first}},
        {"a part that begins the same and then is different",
         {first, first.substr(0, 1200) + Noise(random, 1500), first.substr(0, 40) + tail + tail}},
        {"a byte changed every so often", {first, flipped}},
        {"parts of other kinds between",
         {first, "<Relationships/>", Header(2, "55", "2050"), "<Relationships/>",
          Noise(random, 3000), Header(3, "5", "2051")}},
        {"large parts with far matches", {long1, long2, long1}},
        {"empty and short parts", {"", "a", "", first, "abcd", first.substr(0, 17)}},
    };
    for (const auto& tested : series) {
        // A new deflater for each series, so that no series leans on what another one left behind.
        QuickDeflater deflater;
        for (std::size_t i = 0; i < tested.Parts.size(); ++i) {
            const std::string& part = tested.Parts[i];
            // The size is held to within two percent of the part packed alone, plus eight bytes.
            // Without those eight, the tiny and empty parts would have almost no room to differ.
            const std::string packed = deflater.Deflate(part);
            EXPECT_EQ(Inflated(packed, part.size()), part) << tested.What << ", part " << i;
            // About as small as deflated alone.
            EXPECT_LE(packed.size(), QuickDeflate(part).size() * 51 / 50 + 8)
                << tested.What << ", part " << i;
        }
    }
    // The deflater with state keeps the same limit on length as the function.
    EXPECT_THROW(QuickDeflater().Deflate(std::string(kQuickDeflateMaxBytes + 1, ' ')),
                 std::length_error);
}

// Random edits of a part through one deflater, each stream checked: numbers changed, made
// longer or shorter (as ids and section numbers differ between headers), and now and then
// bytes put in and taken out anywhere.
TEST(QuickDeflater, RandomEditsInflateToTheirBytes) {
    std::mt19937 random(5);
    // Gives a number from 0 to n - 1; n must not be zero, as it is the divisor.
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::string alphabet = "0123456789\"<>/=: abcdefwxyz";
    std::string base;
    // The base has to reach 6000 bytes, because the rounds cut prefixes of up to 5999 from it.
    for (int i = 0; base.size() < 6000; ++i) {
        base += Header(i, std::to_string(random()), std::to_string(random() % 5000)) +
                Noise(random, 100);
    }
    // One deflater serves all 400 rounds, so a wrong state left by one round can show in a later
    // one.
    QuickDeflater deflater;
    std::size_t packedSize = 0, aloneSize = 0, rewritten = 0;
    for (int round = 0; round < 400; ++round) {
        // Every fiftieth round starts from the whole base, the others from a prefix of 5000 to
        // 5999 bytes, so the length jumps as well as the content.
        std::string part = round % 50 == 0 ? base : base.substr(0, 5000 + below(1000));
        for (std::size_t e = below(6); e > 0; --e) {
            // The search starts anywhere, so it may land inside a number and replace only its last
            // digits.
            const std::size_t at = part.find_first_of("0123456789", below(part.size()));
            if (at == std::string::npos)
                continue;
            // If the digits run to the end of the part, the search gives npos and the difference
            // is a huge count, which replace cuts to what is left.
            const std::size_t digits = part.find_first_not_of("0123456789", at) - at;
            part.replace(at, digits, std::to_string(random() % (round % 3 == 0 ? 100000 : 10000)));
        }
        if (round % 5 == 0) {
            const std::size_t at = below(part.size());
            std::string put;
            for (std::size_t k = below(13); k > 0; --k)
                put += alphabet[below(alphabet.size())];
            // Up to 12 bytes are taken out and up to 12 put in, either of which may be none; the
            // count is held to the end of the part.
            part.replace(at, std::min(part.size() - at, below(13)), put);
        }
        const std::string packed = deflater.Deflate(part);
        // Stops at the first bad round, since the later ones go through the same deflater.
        ASSERT_EQ(Inflated(packed, part.size()), part) << "round " << round;
        const std::string alone = QuickDeflate(part);
        packedSize += packed.size();
        aloneSize += alone.size();
        rewritten += packed != alone ? 1 : 0;
    }
    // The sums are compared, not the single parts, so one stream may be larger than alone if
    // others make up for it.
    EXPECT_LE(packedSize, aloneSize * 51 / 50);
    // Most parts were written after one before (their streams differ from QuickDeflate's).
    EXPECT_GT(rewritten, 200u);
}

}  // namespace
}  // namespace inkveil::testing
