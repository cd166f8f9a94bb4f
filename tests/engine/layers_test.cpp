// The small layers under the model: part names, measures, image headers, text for markup.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/image_info.h"
#include "engine/model/measure.h"
#include "engine/package/part_name.h"
#include "engine/package/relationships.h"
#include "engine/xml/xml_part.h"
#include "engine/xml/xml_text.h"

namespace inkveil::testing {

using inkveil::engine::ClimbsOutOfPackage;
using inkveil::engine::ComparePartNames;
using inkveil::engine::FormatNumber;
using inkveil::engine::ParseCssLength;
using inkveil::engine::ParseTwipsMeasure;
using inkveil::engine::PartHashMap;
using inkveil::engine::PartMap;
using inkveil::engine::PartName;
using inkveil::engine::PartNameHasher;
using inkveil::engine::ReadImageInfo;
using inkveil::engine::Relationships;
using inkveil::engine::RelationshipsPartOf;
using inkveil::engine::RelativeTarget;
using inkveil::engine::ResolveTarget;
using inkveil::engine::StyleProperty;
using inkveil::engine::WalkElements;
using inkveil::engine::XmlSafeText;
using inkveil::platform::DecodeUtf8;

namespace {

// The first table checks the resolved name and the second whether the target climbs above the
// root. The last checks cover RelativeTarget, which goes from a part name back to a target, and
// the place of a part's relationships.
TEST(PartNameTest, TargetsResolveAgainstTheSourcePartsFolder) {
    const struct {
        // Source is the part that holds the reference and only its folder counts: "a/./b/../c.xml"
        // from word/document.xml starts in word, drops ".", lets ".." take back b and gives
        // word/a/c.xml. An empty Source is the package itself, so its targets start at the root.
        // Empty segments and a closing slash vanish, escapes are decoded, and a fragment or query
        // is cut off.
        const char* Source;
        const char* Target;
        const char* Part;
    } cases[] = {
        {"word/document.xml", "media/image1.png", "word/media/image1.png"},
        {"word/document.xml", "../customXml/item1.xml", "customXml/item1.xml"},
        {"word/document.xml", "/word/header1.xml", "word/header1.xml"},
        {"word/document.xml", "./media/a%20b.png", "word/media/a b.png"},
        {"", "word/document.xml", "word/document.xml"},
        {"word/charts/chart1.xml", "../embeddings/x.xlsx", "word/embeddings/x.xlsx"},
        {"word/document.xml", "header1.xml", "word/header1.xml"},
        {"[Content_Types].xml", "a/b.xml", "a/b.xml"},
        {"word/document.xml", "media//x.png", "word/media/x.png"},
        {"word/document.xml", "media/", "word/media"},
        {"word/document.xml", "media/x.png#frag", "word/media/x.png"},
        {"word/document.xml", "media/x.png?q", "word/media/x.png"},
        {"word/document.xml", "a/./b/../c.xml", "word/a/c.xml"},
        {"word/document.xml", "%2E%2E/x.xml", "x.xml"},
        {"word/document.xml", "..", ""},
        {"word/document.xml", "", "word"},
        {"word/./sub/document.xml", "x.xml", "word/sub/x.xml"},
        {"word//document.xml", "x.xml", "word/x.xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveTarget(c.Source, c.Target), c.Part) << c.Source << " " << c.Target;
    // Only a ".." segment leaves the package, written as it is or escaped.
    const struct {
        // The number of folders above the source decides: word/document.xml has one, so one ".."
        // still stays inside and two climb out, while document.xml has none and a single ".." is
        // enough. Dots within a longer segment, as in "a..b", do not count, and a target that
        // starts with a slash is expected to stay inside.
        const char* Source;
        const char* Target;
        bool Out;
    } climbing[] = {
        {"word/document.xml", "../x.xml", false},
        {"word/document.xml", "../../x.xml", true},
        {"word/document.xml", "%2E%2E/%2e%2e/x.xml", true},
        {"word/document.xml", "a..b/x..y.xml", false},
        {"word/document.xml", "/../x.xml", false},
        {"document.xml", "..", true},
        {"document.xml", "x.xml", false},
    };
    for (const auto& c : climbing)
        EXPECT_EQ(ClimbsOutOfPackage(c.Source, c.Target), c.Out) << c.Source << " " << c.Target;
    // A part below the source's folder is named relative to that folder. One elsewhere gets a name
    // from the root with a leading slash, not a chain of "..".
    EXPECT_EQ(RelativeTarget("word/header1.xml", "word/media/image1.png"), "media/image1.png");
    EXPECT_EQ(RelativeTarget("word/header1.xml", "media/x.png"), "/media/x.png");
    // The relationships lie in a _rels folder beside their part, under the part's full name plus
    // ".rels". The package has an empty name, which leaves just ".rels".
    EXPECT_EQ(RelationshipsPartOf("word/document.xml"), "word/_rels/document.xml.rels");
    EXPECT_EQ(RelationshipsPartOf(""), "_rels/.rels");
}

// Part names compare by their ASCII lower case and keep what was written. Containers keyed by
// PartName are searched with names in any case: those lookups must order and hash as the keys do,
// also where '_' sits between the upper and lower case letters and for bytes above 0x7F.
TEST(PartNameTest, NamesInAnyCaseFindTheSamePartAndKeepTheirText) {
    // Written becomes a key and Asked is looked up among the keys of all rows, not only its own. A
    // row with Same false therefore needs an Asked that matches no other row's Written either, or
    // the lookups at the end fail.
    const struct {
        const char* Written;
        const char* Asked;
        bool Same;
    } cases[] = {
        {"Word/Media/Image1.PNG", "word/media/image1.png", true},
        {"[Content_Types].xml", "[content_types].XML", true},
        {"word/media/图片1.png", "WORD/MEDIA/图片1.PNG", true},
        {"word/a_b.xml", "word/A_B.XML", true},
        {"word/aZb.xml", "word/azb.xml", true},
        {"word/media/Ä.png", "word/media/ä.png", false},                // ASCII letters only
        {"word/media/\xC3\x83.png", "word/media/\xE3\x83.png", false},  // nor 0xC3 as 'C'

        {"word/header1.xml", "word/header1.xm", false},
        {"word/header1.xml", "word/header10.xml", false},
        // Longer names, which are compared and hashed eight bytes at a time: the case differs,
        // or a byte, in the first eight, in later ones, and in the bytes after the last eight.
        {"Word/_Rels/Header12.XML.rels", "word/_rels/header12.xml.rels", true},
        {"word/_rels/header12.xml.rels", "word/_rels/header13.xml.rels", false},
        {"word/_rels/header12.xml.rels", "word/_rels/header12.xml.relz", false},
        {"customXml/itemProps1.xml", "customxml/ITEMPROPS1.xml", true},
        {"customXml/itemProps1.xml", "customXml/itemProps1.xmL!", false},
        {"word/media/az@[`{.xml", "WORD/MEDIA/AZ@[`{.XML", true},  // around 'A' to 'Z'
        {"word/media/az@[`{.xml", "WORD/MEDIA/AZ`[@{.XML", false},
        {"word/media/图片图片图片.PNG", "word/media/图片图片图片.png", true},
        {"", "", true},  // the package itself, whose relationships are _rels/.rels
    };
    PartMap<std::string> ordered;
    PartHashMap<std::string> hashed;
    for (const auto& c : cases) {
        const PartName written(c.Written), asked(c.Asked);
        EXPECT_EQ(written.Text(), c.Written);
        EXPECT_EQ(written == asked, c.Same) << c.Written << " / " << c.Asked;
        // Equal names must hash alike or a hashed lookup misses them. That different names hash
        // differently is asked of these pairs only: a new hash function could let one of them
        // collide and still be correct.
        EXPECT_EQ(written.Hash() == asked.Hash(), c.Same) << c.Written;
        // The hasher applied to plain text must give the hash the PartName gives, otherwise a
        // search by text looks in the wrong bucket.
        EXPECT_EQ(PartNameHasher{}(std::string_view(c.Asked)), asked.Hash()) << c.Asked;
        // Each asked name is compared with every written one, so that the order used for text and
        // the order of the keys agree across unrelated names too. A disagreement would send a
        // search in the ordered map down the wrong branch.
        for (const auto& other : cases) {
            const PartName key(other.Written);
            EXPECT_EQ(ComparePartNames(c.Asked, other.Written), asked <=> key)
                << c.Asked << " / " << other.Written;
        }
        // emplace leaves the map alone when an equal key is there. Word/_Rels/Header12.XML.rels
        // thus keeps its spelling against the lower case rows after it, and the check of the kept
        // text relies on that row coming first.
        ordered.emplace(written, c.Written);
        hashed.emplace(written, c.Written);
    }
    for (const auto& c : cases) {
        const auto inOrdered = ordered.find(std::string_view(c.Asked));
        const auto inHashed = hashed.find(std::string_view(c.Asked));
        // These are assertions that end the test, because the iterators are dereferenced below
        // when a match is expected.
        ASSERT_EQ(inOrdered != ordered.end(), c.Same) << c.Asked;
        ASSERT_EQ(inHashed != hashed.end(), c.Same) << c.Asked;
        if (c.Same) {
            EXPECT_EQ(inOrdered->first.Text(), c.Written);
            EXPECT_EQ(inHashed->first.Text(), c.Written);
        }
    }
}

// A relationships part the package did not have is written from its relationships without a
// tree: byte for byte as the tree of an empty part gaining the same relationships is written,
// values that need escaping included, and with none left.
TEST(RelationshipsTest, ANewPartIsWrittenAsItsTreeWouldBe) {
    const std::string empty =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"></Relationships>";
    // The second pair puts quotes, an ampersand and angle brackets into both attributes, and a
    // tab, a control character, a line break and a non-ASCII letter into the target.
    const std::vector<std::pair<std::string, std::string>> added = {
        {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image",
         "word/media/image1.png"},
        {"urn:x?a=1&b=\"2\"<>'", "word/media/a&b<c>\"d'\t\x01\r\n中.png"},
    };
    // nullopt stands for a package without this part, while the other object parses the empty
    // part. The same calls are then made on both.
    Relationships built("word/header1.xml", std::nullopt);
    Relationships tree("word/header1.xml", empty);
    EXPECT_FALSE(built.Exists());
    for (const auto& [type, target] : added) {
        // What Add returns has to agree as well, and the text is compared after each addition, so
        // a difference shows with one relationship as well as with two.
        EXPECT_EQ(built.Add(type, target), tree.Add(type, target));
        EXPECT_EQ(built.Serialize(), tree.Serialize());
        // The stored target must resolve back to exactly the part name given to Add, special
        // characters included.
        EXPECT_EQ(built.TargetPart(built.All().back()), target);
    }
    EXPECT_TRUE(built.Exists());
    EXPECT_TRUE(built.Changed());
    // The two additions were given the ids rId1 and rId2, so this removes everything. The result
    // is compared with the emptied tree's output, not with the string it was parsed from.
    built.Remove(std::set<std::string>{"rId1", "rId2"});
    tree.Remove(std::set<std::string>{"rId1", "rId2"});
    EXPECT_EQ(built.Serialize(), tree.Serialize());
    EXPECT_TRUE(built.All().empty());
}

// All results are in points. A twip is a twentieth of a point, so 1440 twips are 72 points, or one
// inch.
TEST(MeasureTest, MarkupLengthsInPoints) {
    EXPECT_DOUBLE_EQ(*ParseTwipsMeasure("1440"), 72);
    // Whole twips, read as digits up to fifteen of them, and otherwise as a number.
    const struct {
        // The rows with fifteen and sixteen digits lie on either side of the limit for the digit
        // reading, and both must come out as the value divided by 20. Leading zeros do not matter:
        // "007" is 7 / 20 = 0.35. A sign, surrounding spaces or a fraction are accepted too.
        const char* Text;
        double Points;
    } twips[] = {{"0", 0},
                 {"007", 0.35},
                 {"11906", 595.3},
                 {"999999999999999", 49999999999999.95},
                 {"1000000000000000", 5e13},
                 {"-1440", -72},
                 {"+1440", 72},
                 {" 1440 ", 72},
                 {"1440.5", 72.025}};
    for (const auto& c : twips)
        EXPECT_DOUBLE_EQ(*ParseTwipsMeasure(c.Text), c.Points) << c.Text;
    // Empty text and digits followed by something that is not a unit give no value, not zero or
    // the part that could be read.
    EXPECT_FALSE(ParseTwipsMeasure(""));
    EXPECT_FALSE(ParseTwipsMeasure("12a"));
    // 2.54 cm are one inch. The small tolerance leaves room for rounding in the conversion from
    // centimetres.
    EXPECT_NEAR(*ParseTwipsMeasure("2.54cm"), 72, 1e-9);
    EXPECT_DOUBLE_EQ(*ParseTwipsMeasure("1in"), 72);
    EXPECT_FALSE(ParseTwipsMeasure("wide"));
    EXPECT_DOUBLE_EQ(*ParseCssLength("415.3pt"), 415.3);
    // A CSS pixel is 1/96 inch, so 20px are 20 * 72 / 96 = 15 points. A number without a unit
    // counts as pixels here, whereas ParseTwipsMeasure takes it as twips.
    EXPECT_DOUBLE_EQ(*ParseCssLength("20px"), 15);
    EXPECT_DOUBLE_EQ(*ParseCssLength("20"), 15);
    EXPECT_DOUBLE_EQ(*ParseCssLength("1in"), 72);
    // The property name is found in any case and with spaces around it, and the value comes back
    // trimmed and without the semicolon.
    EXPECT_EQ(StyleProperty("position:absolute; WIDTH : 10pt;height:5pt", "width"), "10pt");
    EXPECT_FALSE(StyleProperty("height:5pt", "width"));
    EXPECT_EQ(FormatNumber(527.8500001), "527.85");
    EXPECT_EQ(FormatNumber(315), "315");
    // A small negative number rounds to zero and must lose its sign too, so that "-0" is not
    // written.
    EXPECT_EQ(FormatNumber(-0.0001), "0");
}

// Takes ints so that values above 0x7F can be listed without a narrowing error, and keeps zero
// bytes, at which a string made from a plain literal would end.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// Most significant byte first, as PNG stores its numbers: 300 becomes 00 00 01 2C.
std::string Be32(std::uint32_t v) {
    return Bytes({int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)});
}

// The lowest count bytes of v, least significant first: Le(282, 2) gives 1A 01. Higher bytes are
// dropped, so count must be large enough for the value.
std::string Le(std::uint32_t v, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return bytes;
}

// Width and Height are the expected size in points, not pixels. Kind only labels a failure.
struct ImageCase {
    const char* Kind;
    std::string Data;
    const char* Extension;
    double Width, Height;
};

// Builds minimal headers by hand, with zeros for the fields that do not affect the size. The order
// of the result matters: the size test takes the PNG and the JPEG by their position, first and
// second.
std::vector<ImageCase> ImageCases() {
    // 300 by 150 pixels, and a pHYs chunk with 5906 pixels per metre (unit 1). That is 5906 *
    // 0.0254 = 150.01 dpi, so the width is just under 144 points.
    const std::string png = "\x89PNG\r\n\x1A\n" + Be32(13) + "IHDR" + Be32(300) + Be32(150) +
                            std::string(5, '\0') + Be32(0) + Be32(9) + "pHYs" + Be32(5906) +
                            Be32(5906) + Bytes({1}) + Be32(0) + Be32(0) + "IDAT";
    // The JFIF block gives 144 dots per inch (unit 1). The frame header after it stores the height
    // before the width, 100 and then 200 pixels, which makes 100 by 50 points.
    const std::string jpeg = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 16}) + "JFIF" +
                             Bytes({0, 1, 1, 1, 0, 144, 0, 144, 0, 0}) +
                             Bytes({0xFF, 0xC0, 0, 17, 8, 0, 100, 0, 200}) + std::string(12, '\0');
    // Offsets count from the start of this block: 8 bytes of header, 2 for the entry count, two
    // entries of 12 and 4 for the next directory put the first resolution at 38 and the second at
    // 46. Each is the fraction 72 / 1. An entry added here moves both offsets.
    const std::string exifTiff = "II*" + Bytes({0}) + Le(8, 4) + Le(2, 2) + Le(282, 2) + Le(5, 2) +
                                 Le(1, 4) + Le(38, 4) + Le(283, 2) + Le(5, 2) + Le(1, 4) +
                                 Le(46, 4) + Le(0, 4) + Le(72, 4) + Le(1, 4) + Le(72, 4) + Le(1, 4);
    // The segment length 62 counts its own 2 bytes, the 6 of the Exif mark and the 54 of the block
    // above, and must follow any change there.
    const std::string exifJpeg =
        Bytes({0xFF, 0xD8, 0xFF, 0xE1, 0, 62}) + std::string("Exif\0\0", 6) + exifTiff +
        Bytes({0xFF, 0xC0, 0, 17, 8, 0, 100, 0, 200}) + std::string(12, '\0');
    // The height is stored as -48 and only its magnitude counts for the size. 3780 pixels per
    // metre are about 96 dpi, so 96 by 48 pixels give 72 by 36 points.
    const std::string bmp = "BM" + std::string(12, '\0') + Le(40, 4) + Le(96, 4) +
                            Le(static_cast<std::uint32_t>(-48), 4) + std::string(12, '\0') +
                            Le(3780, 4) + Le(3780, 4);
    // The directory has a resolution unit (tag 296) but no resolution, so 96 dpi is expected: 72
    // by 36 pixels become 54 by 27 points.
    const std::string tiff = "II*" + Bytes({0}) + Le(8, 4) + Le(3, 2) + Le(256, 2) + Le(3, 2) +
                             Le(1, 4) + Le(72, 4) + Le(257, 2) + Le(3, 2) + Le(1, 4) + Le(36, 4) +
                             Le(296, 2) + Le(3, 2) + Le(1, 4) + Le(2, 4);
    // The box is 1440 by 720 units at 1440 units to the inch, thus 1 by 0.5 inch.
    const std::string wmf = Bytes({0xD7, 0xCD, 0xC6, 0x9A, 0, 0}) + Le(0, 2) + Le(0, 2) +
                            Le(1440, 2) + Le(720, 2) + Le(1440, 2) + std::string(6, '\0');
    // The frame is in hundredths of a millimetre: 2540 is one inch and 5080 two. The bounds before
    // it are left zero, so the size can only come from the frame.
    const std::string emf = Le(1, 4) + Le(108, 4) + std::string(16, '\0') + Le(0, 4) + Le(0, 4) +
                            Le(2540, 4) + Le(5080, 4) + " EMF" + std::string(64, '\0');
    return {
        {"png at 150 dpi", png, "png", 144, 72},
        {"jpeg at 144 dpi", jpeg, "jpeg", 100, 50},
        {"jpeg with Exif at 72 dpi", exifJpeg, "jpeg", 200, 100},
        {"bmp bottom-up at 96 dpi", bmp, "bmp", 72, 36},
        {"tiff without resolution", tiff, "tiff", 54, 27},
        {"placeable wmf", wmf, "wmf", 72, 36},
        {"emf frame", emf, "emf", 72, 144},
    };
}

TEST(ImageInfoTest, SizeInPointsFromPixelsAndResolution) {
    const auto cases = ImageCases();
    const std::string& png = cases[0].Data;
    const std::string& jpeg = cases[1].Data;
    for (const auto& c : cases) {
        const auto info = ReadImageInfo(c.Data);
        ASSERT_TRUE(info) << c.Kind;
        EXPECT_EQ(info->Extension, c.Extension) << c.Kind;
        // The tolerance absorbs resolutions kept as whole pixels per metre, which cannot express
        // 150 or 96 dpi exactly.
        EXPECT_NEAR(info->Width, c.Width, 0.05) << c.Kind;
        EXPECT_NEAR(info->Height, c.Height, 0.05) << c.Kind;
    }
    EXPECT_FALSE(ReadImageInfo("not an image"));
    // Twenty bytes of the PNG end after the width and before the height. Twenty-four of the JPEG
    // end after the frame header's length, before either dimension.
    EXPECT_FALSE(ReadImageInfo(png.substr(0, 20)));
    EXPECT_FALSE(ReadImageInfo(jpeg.substr(0, 24)));
}

// Every read of a header is bounds-checked: each image cut short anywhere (a TIFF of a few
// bytes, a JPEG ending inside its Exif block) gives nothing or a size, never a read beyond the
// data (which the address sanitizer build would report).
TEST(ImageInfoTest, AHeaderCutShortAnywhereIsReadWithinItsBytes) {
    for (const auto& c : ImageCases()) {
        // The full length is left out, as the test above covers it. A cut behind the fields that
        // matter may still give a size, which then has to be positive and of the right format.
        for (std::size_t length = 0; length < c.Data.size(); ++length) {
            const auto info = ReadImageInfo(c.Data.substr(0, length));
            if (info) {
                EXPECT_EQ(info->Extension, c.Extension) << c.Kind << " cut to " << length;
                EXPECT_GT(info->Width, 0) << c.Kind << " cut to " << length;
                EXPECT_GT(info->Height, 0) << c.Kind << " cut to " << length;
            }
        }
    }
    // Both are TIFF headers, one per byte order, that end before their directory offset is
    // complete. The lengths are passed because a plain literal would end at its first zero byte.
    EXPECT_FALSE(ReadImageInfo(std::string("II*\0", 4)));
    EXPECT_FALSE(ReadImageInfo(std::string("MM\0*\0\0", 6)));
}

TEST(XmlTextTest, WhatMarkupCannotHoldIsLeftOutOrReplaced) {
    EXPECT_EQ(XmlSafeText("公司\t绝密\n"), "公司\t绝密\n");
    // The length of 4 keeps the zero byte in the input. Control characters other than tab and line
    // breaks are not allowed in XML 1.0 and disappear without a replacement.
    EXPECT_EQ(XmlSafeText(std::string("a\0b\x1F", 4)), "ab");
    // Malformed UTF-8 gives one U+FFFD for each bad byte, hence two here and three for the
    // surrogate. U+FFFE is well-formed but no XML character, so it is dropped instead.
    EXPECT_EQ(XmlSafeText("\xC0\xAF"), "\uFFFD\uFFFD");            // an overlong "/"
    EXPECT_EQ(XmlSafeText("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");  // a lone surrogate
    EXPECT_EQ(XmlSafeText("\xEF\xBF\xBE"), "");                    // U+FFFE
    EXPECT_EQ(DecodeUtf8("\xF0\x9F\x98\x80"), U"\U0001F600");
}

// The walk keeps the first levels beside it and the deeper ones on the heap: a tree deeper than
// that, with siblings and text on the way down and back up, is visited in document order, and a
// subtree the visit declines is skipped.
TEST(XmlWalkTest, VisitsEveryElementInDocumentOrderAtAnyDepth) {
    // The three neighbouring depths catch an error of one level where the walk moves from one
    // storage to the other, and 60 goes well beyond. If that limit moves, the depths should move
    // with it.
    for (const int depth : {1, 23, 24, 25, 60}) {
        SCOPED_TRACE(depth);
        // For depth 1 this builds root holding e0 and a0, with a text, s0 and skip inside e0. The
        // a elements come after their level is closed, so the walk has to find the next sibling
        // again each time it climbs.
        std::string xml = "<root>";
        for (int level = 0; level < depth; ++level)
            xml += "<e" + std::to_string(level) + ">t<s" + std::to_string(level) + "/>";
        xml += "<skip><hidden/></skip>";
        for (int level = depth - 1; level >= 0; --level)
            xml += "</e" + std::to_string(level) + "><a" + std::to_string(level) + "/>";
        xml += "</root>";
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(xml.c_str()));
        // Depth 2 expects e0 s0 e1 s1 skip a1 a0. The root itself, the texts and the element
        // inside skip are not visited.
        std::vector<std::string> expected;
        for (int level = 0; level < depth; ++level) {
            expected.push_back("e" + std::to_string(level));
            expected.push_back("s" + std::to_string(level));
        }
        expected.push_back("skip");
        for (int level = depth - 1; level >= 0; --level)
            expected.push_back("a" + std::to_string(level));
        std::vector<std::string> visited;
        // The node returned is the one whose children are walked next, so an empty node skips the
        // subtree.
        WalkElements(document.document_element(), [&](pugi::xml_node element) {
            visited.push_back(element.name());
            return visited.back() == "skip" ? pugi::xml_node() : element;
        });
        EXPECT_EQ(visited, expected);
    }
}

}  // namespace
}  // namespace inkveil::testing
