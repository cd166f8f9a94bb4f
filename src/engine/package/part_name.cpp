/*
 * Compares, hashes and takes apart the names of package parts, and turns relationship targets into
 * part names and part names into targets. Equality, hash and order ignore the case of ASCII
 * letters only, and use LowerAscii8 for whole words and, but for the hash, LowerAscii for the
 * tail. The two must fold alike, or names that are equal could hash or sort apart. ResolveTarget
 * and ClimbsOutOfPackage walk a target's segments in the same way: the first drops a ".." that has
 * nothing left to remove, the second reports it. No state is shared, so the functions can be
 * called in any order.
 */
#include "engine/package/part_name.h"

#include "engine/package/byte_order.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace inkveil::engine {
namespace {

// A plain range test instead of std::tolower, so the locale has no say and bytes from 0x80 up,
// such as those of UTF-8, stay as they are.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// The eight bytes with their ASCII capitals made small, all at once: a byte gets 0x20 where
// its low seven bits are 'A' to 'Z' and its high bit is clear.
std::uint64_t LowerAscii8(std::uint64_t bytes) {
    const std::uint64_t low = bytes & (0x7F * kOnes);
    // With the high bits masked off, the largest sum in a byte is 0x7F + 0x3F = 0xBE, so nothing
    // carries into the next byte. 'A' gives 0x41 + 0x3F = 0x80, '@' only 0x7F.
    const std::uint64_t fromA = low + (0x80 - 'A') * kOnes;      // high bit: at least 'A'
    const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * kOnes;  // high bit: above 'Z'
    // ~bytes leaves out bytes that had their high bit set: 0xC1 masked to seven bits would
    // otherwise pass for 'A'.
    const std::uint64_t capital = fromA & ~pastZ & ~bytes & (0x80 * kOnes);
    // 0x80 >> 2 is 0x20, the bit that capitals lack: 0x41 becomes 0x61.
    return bytes | (capital >> 2);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes in one pass, so "%2541" gives "%41" and not "A". A '%' without two hex digits after it
// is copied as it stands.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    std::size_t i = 0;
    for (; i + 8 <= out.size(); i += 8)
        StoreLittle(out.data() + i, LowerAscii8(LoadLittle64(out.data() + i)));
    for (; i < out.size(); ++i)
        out[i] = LowerAscii(out[i]);
    return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        const std::uint64_t x = LoadLittle64(a.data() + i), y = LoadLittle64(b.data() + i);
        // Equal words need no folding, which spares the work for names written in the same case.
        if (x != y && LowerAscii8(x) != LowerAscii8(y))
            return false;
    }
    for (; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// The size test has to come first: without it the subtraction would wrap around for a text shorter
// than the ending.
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           EqualsIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

// The hash is taken from text_, since written has been moved from; text_ must therefore be
// declared before hash_ in the class.
PartName::PartName(std::string written) : text_(std::move(written)), hash_(PartNameHash(text_)) {
    std::size_t i = 0;
    for (; i + 8 <= text_.size(); i += 8) {
        const std::uint64_t bytes = LoadLittle64(text_.data() + i);
        if (LowerAscii8(bytes) != bytes)
            break;
    }
    // Goes on bytewise from the word that holds a capital, or through the tail. Reaching the end
    // means the text is its own lower-case form, and no second string is made.
    while (i < text_.size() && LowerAscii(text_[i]) == text_[i])
        ++i;
    if (i < text_.size()) {
        key_ = ToLowerAscii(text_);
        lowered_ = true;
    }
}

std::size_t PartNameHash(std::string_view name) {
    // The lower-case bytes eight at a time, each word mixed in by a multiply: the same for a
    // name in any case, with no key made. Only this process's containers use it.
    constexpr std::uint64_t kMix = 0xFF51AFD7ED558CCDull;
    // The length goes into the seed, so names that differ only by zero bytes at the end, which pad
    // to the same word, still start apart.
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ name.size();
    const auto mix = [&](std::uint64_t bytes) {
        hash = (hash ^ LowerAscii8(bytes)) * kMix;
        hash ^= hash >> 32;
    };
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8)
        mix(LoadLittle64(name.data() + i));
    // For 11 bytes, 8 are mixed and 3 remain: the load covers bytes 3 to 10, and a shift by 40
    // bits leaves bytes 8 to 10. Here rest is 1 to 7, so the shift stays below 64.
    if (const std::size_t rest = name.size() - i; rest != 0 && name.size() >= 8) {
        // The last eight bytes, of which those not mixed in yet shifted down.
        mix(LoadLittle64(name.data() + name.size() - 8) >> (8 * (8 - rest)));
    } else if (rest != 0) {
        // A name under eight bytes has no full word to load, so its word is built bytewise, first
        // byte lowest as in a little-endian load.
        std::uint64_t bytes = 0;
        for (std::size_t k = 0; k < rest; ++k)
            bytes |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i + k])) << (8 * k);
        mix(bytes);
    }
    hash ^= hash >> 29;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 32;
    return static_cast<std::size_t>(hash);
}

std::strong_ordering ComparePartNames(std::string_view a, std::string_view b) {
    // As std::string orders the keys: by unsigned bytes, then by length.
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    // Eight bytes at a time up to the first that differ once made small.
    for (; i + 8 <= common; i += 8) {
        const std::uint64_t x = LoadLittle64(a.data() + i), y = LoadLittle64(b.data() + i);
        if (x == y)
            continue;
        const std::uint64_t lowX = LowerAscii8(x), lowY = LowerAscii8(y);
        if (lowX != lowY) {
            // The first byte that differs, the lowest of the words as loaded.
            const int shift = std::countr_zero(lowX ^ lowY) & ~7;
            return ((lowX >> shift) & 0xFF) <=> ((lowY >> shift) & 0xFF);
        }
    }
    for (; i < common; ++i) {
        // Folding decides the order too: 'B' (0x42) sorts after '_' (0x5F), because it is compared
        // as 0x62. The cast keeps bytes from 0x80 up above ASCII where char is signed.
        const auto x = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y)
            return x <=> y;
    }
    return a.size() <=> b.size();
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The slash stays on the folder, so folder and file name join without one: "word/document.xml"
// gives "word/", a name at the root gives "".
std::string PartFolder(std::string_view partName) {
    const auto slash = partName.rfind('/');
    return slash == std::string_view::npos ? std::string()
                                           : std::string(partName.substr(0, slash + 1));
}

std::string PartExtension(std::string_view partName) {
    const auto dot = partName.rfind('.');
    const auto slash = partName.rfind('/');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return ToLowerAscii(partName.substr(dot + 1));
}

namespace {

// A path the resolution leaves as it is: nothing escaped, no fragment or query, not from the
// package's root, no segment that is empty, "." or "..".
bool IsPlainPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/' ||
        path.find_first_of("%#?") != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    // Since start may equal the size, an empty last segment is looked at too; a last segment that
    // ends the path sets start to size + 1 and ends the loop.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string ResolveTarget(std::string_view sourcePart, std::string_view target) {
    // Most targets name a part beside the source or below its folder, written plainly.
    std::string folder = PartFolder(sourcePart);
    // The folder is tested without its closing slash, which IsPlainPath would refuse. When both
    // are plain, joining them gives what the walk below would build.
    if (IsPlainPath(target) &&
        (folder.empty() || IsPlainPath(std::string_view(folder).substr(0, folder.size() - 1)))) {
        return folder.append(target);
    }
    std::string path = PercentDecoded(target);
    const auto fragment = path.find_first_of("#?");
    if (fragment != std::string::npos)
        path.erase(fragment);
    if (path.empty() || path[0] != '/')
        path = folder + path;
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            // A ".." at the root is ignored: "../../a.xml" from "word/document.xml" resolves to
            // "a.xml".
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string resolved;
    for (const auto& segment : segments) {
        if (!resolved.empty())
            resolved += '/';
        resolved += segment;
    }
    return resolved;
}

bool ClimbsOutOfPackage(std::string_view sourcePart, std::string_view target) {
    // Only a ".." segment climbs (written as it is or escaped).
    if (target.find("..") == std::string_view::npos && target.find('%') == std::string_view::npos)
        return false;
    std::string path = PercentDecoded(target);
    const auto fragment = path.find_first_of("#?");
    if (fragment != std::string::npos)
        path.erase(fragment);
    if (!path.empty() && path[0] == '/')
        return false;
    std::ptrdiff_t depth = 0;
    const std::string folder = PartFolder(sourcePart);
    // Each slash in the folder is one level that ".." may climb.
    for (char c : folder)
        depth += c == '/' ? 1 : 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view segment(path.data() + start, end - start);
        if (segment == "..") {
            // Stops at the first step above the root, even if later segments go down again. From
            // "word/document.xml", "../../a.xml" takes the depth from 1 to 0 to -1.
            if (--depth < 0)
                return true;
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

bool IsPackageBookkeeping(std::string_view partName) {
    if (SamePart(partName, "[Content_Types].xml"))
        return true;
    const std::string folder = PartFolder(partName);
    // The slash before "_rels/" makes it a whole folder name, so "my_rels/" does not match.
    return (EqualsIgnoringAsciiCase(folder, "_rels/") ||
            EndsWithIgnoringAsciiCase(folder, "/_rels/")) &&
           EndsWithIgnoringAsciiCase(partName, ".rels");
}

// A target below the source's folder, compared with case, is written relative to it; another is
// written from the root. From "ppt/slides/slide1.xml", "ppt/media/image1.png" becomes
// "/ppt/media/image1.png".
std::string RelativeTarget(std::string_view sourcePart, std::string_view targetPart) {
    const std::string folder = PartFolder(sourcePart);
    if (targetPart.substr(0, folder.size()) == folder) {
        return std::string(targetPart.substr(folder.size()));
    }
    return "/" + std::string(targetPart);
}

// "word/document.xml" gives "word/_rels/document.xml.rels", and an empty name, standing for the
// package itself, gives "_rels/.rels".
std::string RelationshipsPartOf(std::string_view partName) {
    const std::string folder = PartFolder(partName);
    return folder + "_rels/" + std::string(partName.substr(folder.size())) + ".rels";
}

}  // namespace inkveil::engine
