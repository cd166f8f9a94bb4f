// Part names of an Open Packaging Conventions package. Inside the engine a part is named by its
// zip entry name ("word/document.xml", no leading slash); the package itself is "".
//
// Part names compare without regard to ASCII case ("Word/Media/Image1.PNG" is the part
// "word/media/image1.png" names), yet each entry is written back under the name it was read
// with. A PartName keeps both: the name as written, and its key (lower-case), made once.
#pragma once

#include <compare>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace inkveil::engine {

std::string ToLowerAscii(std::string_view text);
bool EndsWith(std::string_view text, std::string_view end);

// Whether two texts are equal but for the case of ASCII letters; no copy is made.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view end);

// Whether two part names name the same part.
inline bool SamePart(std::string_view a, std::string_view b) {
    return EqualsIgnoringAsciiCase(a, b);
}

class PartName {
  public:
    explicit PartName(std::string written);

    // The name as written in the package.
    const std::string& Text() const { return text_; }
    // What it compares by: the name in lower case (the name itself when it is, as most are).
    const std::string& Key() const { return lowered_ ? key_ : text_; }
    std::size_t Hash() const { return hash_; }

    friend bool operator==(const PartName& a, const PartName& b) { return a.Key() == b.Key(); }
    friend std::strong_ordering operator<=>(const PartName& a, const PartName& b) {
        return a.Key() <=> b.Key();
    }

  private:
    std::string text_;
    std::string key_;  // only when it differs from text_
    std::size_t hash_;
    bool lowered_ = false;
};

// The hash of a part name's key, from the name in any case.
std::size_t PartNameHash(std::string_view name);
// The order of part names' keys, from the names in any case.
std::strong_ordering ComparePartNames(std::string_view a, std::string_view b);

// Containers keyed by PartName are searched with a name as it comes (std::string_view), as
// PartName's order and hash would have it, without making its key.
struct PartNameLess {
    using is_transparent = void;
    bool operator()(const PartName& a, const PartName& b) const { return a < b; }
    bool operator()(const PartName& a, std::string_view b) const {
        return ComparePartNames(a.Key(), b) < 0;
    }
    bool operator()(std::string_view a, const PartName& b) const {
        return ComparePartNames(a, b.Key()) < 0;
    }
};

struct PartNameHasher {
    using is_transparent = void;
    std::size_t operator()(const PartName& name) const { return name.Hash(); }
    std::size_t operator()(std::string_view name) const { return PartNameHash(name); }
};

struct PartNameEqual {
    using is_transparent = void;
    bool operator()(const PartName& a, const PartName& b) const { return a == b; }
    bool operator()(const PartName& a, std::string_view b) const { return SamePart(a.Key(), b); }
    bool operator()(std::string_view a, const PartName& b) const { return SamePart(a, b.Key()); }
};

using PartSet = std::set<PartName, PartNameLess>;
template <class T>
using PartMap = std::map<PartName, T, PartNameLess>;
template <class T>
using PartHashMap = std::unordered_map<PartName, T, PartNameHasher, PartNameEqual>;

// The folder of a part, with its trailing slash ("word/" for "word/document.xml").
std::string PartFolder(std::string_view partName);

// The lower-case extension without its dot ("png" for "word/media/Image1.PNG").
std::string PartExtension(std::string_view partName);

// The part a relationship target names, seen from the part that holds the relationship.
std::string ResolveTarget(std::string_view sourcePart, std::string_view target);

// Whether a relative target climbs above the package's root ("../../x" from "word/a.xml").
bool ClimbsOutOfPackage(std::string_view sourcePart, std::string_view target);

// Whether the part is one of the package's own bookkeeping: [Content_Types].xml or a
// relationships part. No relationship may lead to one.
bool IsPackageBookkeeping(std::string_view partName);

// The target by which sourcePart refers to targetPart.
std::string RelativeTarget(std::string_view sourcePart, std::string_view targetPart);

// The relationships part of a part: "word/_rels/document.xml.rels", "_rels/.rels".
std::string RelationshipsPartOf(std::string_view partName);

// The name as written in [Content_Types].xml: with its leading slash.
inline std::string ContentTypeName(std::string_view partName) {
    return "/" + std::string(partName);
}

}  // namespace inkveil::engine
