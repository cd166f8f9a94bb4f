// Relationships read in one pass over their part give what the tree gives: the same
// relationships in the same order with the same values, the same refusals with the same
// messages; anything the pass is not sure of is read as a tree, and a part that changes is
// written as the tree writes it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/engine_error.h"
#include "engine/package/relationships.h"
#include "engine/xml/scanned_part.h"

namespace inkveil::testing {
namespace {

using engine::EnablePartScanning;
using engine::Relationships;

// A plain pointer, so the cases that put a literal right after it first make a std::string of it;
// two pointers can't be added.
constexpr const char* kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
// The start tag with its default namespace. The cases with another namespace, none, or a prefix
// write their own root instead.
const std::string kOpen =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
const std::string kImage =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const std::string kHyperlink =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

// Nothing is escaped here: the values go in as given, so a case can pass a reference, a stray
// ampersand or a control character. What is passed as more follows the target directly and must
// begin with a space.
std::string Rel(const std::string& id, const std::string& target, const std::string& more = "") {
    return "<Relationship Id=\"" + id + "\" Type=\"" + kImage + "\" Target=\"" + target + "\"" +
           more + "/>";
}

// A given prolog takes the place of the declaration and is not added to it, so the cases with a
// comment or a document type have no declaration at all.
std::string Part(const std::string& inside, const std::string& prolog = kDeclaration) {
    return prolog + kOpen + inside + "</Relationships>";
}

// What was read, or the refusal, and whether the part was read without a tree (a part refused
// is not there to tell).
struct Reading {
    // Either the number of relationships and a line for each, or "refused: " and the message. Both
    // ways of reading are compared through this one string.
    std::string What;
    // Stays false for a refused part, so false in a case means either read as a tree or refused.
    bool WithoutTree = false;
};

// The switch for scanning is not tied to an object, so it is set before the part is read and
// turned on again before returning, after a refusal as well. Without that, a reading with the tree
// would leave scanning off for the tests that follow.
Reading Read(const std::string& bytes, bool scan) {
    EnablePartScanning(scan);
    Reading reading;
    try {
        const Relationships relationships("word/document.xml", bytes);
        reading.What = std::to_string(relationships.All().size()) + "\n";
        for (const engine::Relationship& relationship : relationships.All()) {
            // The last field comes from looking the id up again. For an id that occurs twice, the
            // second line thus holds its own target and, beside it, the target that the lookup
            // picks, so a difference in which one wins would show.
            reading.What += relationship.Id + "|" + relationship.Type + "|" + relationship.Target +
                            "|" + (relationship.External ? "external" : "internal") + "|" +
                            relationships.ById(relationship.Id)->Target + "\n";
        }
        // Asked only after the list and the lookups were used, so a case that expects true also
        // requires that neither of them builds the tree.
        reading.WithoutTree = relationships.ReadWithoutTree();
    } catch (const engine::EngineError& error) {
        // The message is kept whole, because the two ways must refuse in the same words.
        reading.What = std::string("refused: ") + error.what();
    }
    EnablePartScanning(true);
    return reading;
}

// Reads each part both ways and expects equal results, and checks separately which way was taken.
// The tree's result is the measure, so no expected values are written out.
TEST(RelationshipsScanTest, ReadsWhatTheTreeReads) {
    // The string with the null byte is given its length, 7, since it would otherwise end after the
    // "a". In the control character case the hexadecimal escape ends at the full stop, which is no
    // hexadecimal digit.
    const struct {
        const char* Name;
        std::string Bytes;
        bool WithoutTree;
    } cases[] = {
        {"ordinary", Part(Rel("rId1", "media/image1.png") + Rel("rId2", "media/image2.png")), true},
        {"external with references",
         Part("<Relationship Id=\"rId3\" Type=\"" + kHyperlink +
              "\" Target=\"http://example.invalid/?a=1&amp;b=&lt;2&gt;&quot;&apos;\" "
              "TargetMode=\"External\"/>"),
         true},
        {"single quotes, spaces, no declaration",
         kOpen + "\n  <Relationship  Target='media/a.png' Id = 'rId1' Type='" + kImage +
             "' />\n</Relationships>\n",
         true},
        {"comments and sections inside",
         Part("<!-- c -->" + Rel("rId1", "a.png") + "<![CDATA[x]]>" + Rel("rId2", "b.png")), true},
        {"empty root",
         std::string(kDeclaration) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/"
                                     "package/2006/relationships\"/>",
         true},
        {"repeated id, first wins", Part(Rel("rId1", "a.png") + Rel("rId1", "b.png")), true},
        {"target mode other than external", Part(Rel("rId1", "a.png", " TargetMode=\"Internal\"")),
         true},
        {"leads out of the package", Part(Rel("rId1", "../../outside.png")), false},
        {"leads to the package's bookkeeping", Part(Rel("rId1", "../[Content_Types].xml")), false},
        {"a control character", Part(Rel("rId1", "a\x02.png")), true},
        {"character references", Part(Rel("rId1", "&#x41;&#66;.png")), false},
        {"white space in a value", Part(Rel("rId1", "a\tb.png")), false},
        {"line end in a value", Part(Rel("rId1", "a\r\nb.png")), false},
        {"comment before the root", Part(Rel("rId1", "a.png"), "<!-- c -->"), false},
        {"prefixed",
         "<r:Relationships xmlns:r=\"http://schemas.openxmlformats.org/package/2006/"
         "relationships\"><r:Relationship Id=\"rId1\" Type=\"t\" Target=\"a.png\"/>"
         "</r:Relationships>",
         false},
        {"another namespace",
         "<Relationships xmlns=\"urn:other\">" + Rel("rId1", "a.png") + "</Relationships>", false},
        {"no namespace", "<Relationships>" + Rel("rId1", "a.png") + "</Relationships>", false},
        {"another root",
         "<Links xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
             Rel("rId1", "a.png") + "</Links>",
         false},
        {"another element", Part(Rel("rId1", "a.png") + "<Other/>" + Rel("rId2", "b.png")), false},
        {"content in a relationship",
         Part("<Relationship Id=\"rId1\" Type=\"t\" Target=\"a.png\"><x/></Relationship>"), false},
        {"another attribute", Part(Rel("rId1", "a.png", " Note=\"n\"")), false},
        {"attribute twice", Part(Rel("rId1", "a.png", " Id=\"rId2\"")), false},
        {"declaration on a relationship",
         Part(Rel("rId1", "a.png", " xmlns:x=\"urn:x\" x:y=\"1\"")), false},
        {"processing instruction", Part("<?pi x?>" + Rel("rId1", "a.png")), false},
        {"entity of a document type",
         Part(Rel("rId1", "&e;.png"), "<!DOCTYPE Relationships [<!ENTITY e \"x\">]>"), false},
        {"document type without entities", Part(Rel("rId1", "a.png"), "<!DOCTYPE Relationships>"),
         false},
        {"another encoding", Part(Rel("rId1", "a.png"), "<?xml version=\"1.0\" encoding=\"GBK\"?>"),
         false},
        {"unclosed", std::string(kDeclaration) + kOpen + Rel("rId1", "a.png"), false},
        {"mismatched end tag", std::string(kDeclaration) + kOpen + Rel("rId1", "a.png") + "</R>",
         false},
        {"unquoted value", Part("<Relationship Id=rId1 Type=\"t\" Target=\"a.png\"/>"), false},
        {"stray ampersand", Part(Rel("rId1", "a&b.png")), false},
        {"null byte", Part(Rel("rId1", std::string("a\0b.png", 7))), false},
        {"text after the root", Part(Rel("rId1", "a.png")) + "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Read with scanning off, which gives the result that the scan is held to.
        const Reading tree = Read(c.Bytes, false);
        const Reading scanned = Read(c.Bytes, true);
        // Makes sure that the switch took effect; otherwise the scan might be compared with
        // itself.
        EXPECT_FALSE(tree.WithoutTree);
        EXPECT_EQ(scanned.What, tree.What);
        EXPECT_FALSE(tree.What.empty());
        // Equal results are not enough: a scan that gave up on every part would pass the
        // comparison, and one that took on too much could pass it by luck.
        EXPECT_EQ(scanned.WithoutTree, c.WithoutTree);
    }
}

// Changes the same part once read as a tree and once read with scanning on, and expects the same
// list and the same bytes from both.
TEST(RelationshipsScanTest, APartReadWithoutATreeChangesAsTheTreeDoes) {
    // The id rId2 occurs twice, rId3 is left free and one target holds an escaped ampersand, so
    // adding, removing and writing each meet a case where the two ways could part.
    const std::string four = Rel("rId1", "media/a.png") + Rel("rId2", "media/b&amp;.png") +
                             Rel("rId2", "media/c.png") + Rel("rId4", "media/d.png");
    // A part as the tree writes it takes a new relationship without a tree; any other is
    // changed in its tree.
    const struct {
        const char* Name;
        std::string Bytes;
        // Holds for adding only; after a removal the part is expected to be in its tree, whatever
        // this says.
        bool AddedWithoutTree;
    } parts[] = {
        {"as written", Part(four), true},
        {"as written, no declaration", kOpen + four + "</Relationships>", true},
        {"a comment inside", Part("<!-- kept -->" + four), false},
        {"white space between", Part(Rel("rId1", "a.png") + "\r\n" + Rel("rId2", "b.png")), false},
        {"white space after the root", Part(four) + "\r\n", false},
        {"single quotes", Part("<Relationship Id='rId1' Type=\"t\" Target=\"a.png\"/>"), false},
        {"space before the end", Part("<Relationship Id=\"rId1\" Type=\"t\" Target=\"a.png\" />"),
         false},
        {"two spaces", Part("<Relationship  Id=\"rId1\" Type=\"t\" Target=\"a.png\"/>"), false},
        {"a reference the writer does not write", Part(Rel("rId1", "a&gt;.png")), false},
        {"a control character", Part(Rel("rId1", "a\x01.png")), false},
        {"a control character and a reference", Part(Rel("rId1", "a\x01&amp;.png")), false},
        {"an end tag", Part("<Relationship Id=\"rId1\" Type=\"t\" Target=\"a\"></Relationship>"),
         false},
        {"empty root",
         std::string(kDeclaration) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/"
                                     "package/2006/relationships\"/>",
         false},
    };
    // Scanning is switched only around the constructor, which decides how the part is read; the
    // changes that follow run with it on in both cases. The flag comes back through the reference
    // because the return value holds the text to compare.
    const auto changed = [](const std::string& bytes, bool scan, bool remove, bool& withoutTree) {
        EnablePartScanning(scan);
        Relationships relationships("word/header1.xml", bytes);
        EnablePartScanning(true);
        EXPECT_TRUE(relationships.Exists());
        EXPECT_FALSE(relationships.Changed());
        if (remove) {
            // No part has rId9, and several have no rId2 either. The check below still expects the
            // part to count as changed, so a removal that finds nothing marks it too.
            relationships.Remove(std::set<std::string>{"rId2", "rId9"});
        } else {
            // The names are given from the root of the package, and the part is word/header1.xml,
            // so this one is written relative to word/ and escaped, as media/e&amp;.png. The
            // second relationship gives the first one a neighbour after it.
            relationships.Add(kImage, "word/media/e&.png");
            relationships.Add(kHyperlink, "word/f.xml");
        }
        EXPECT_TRUE(relationships.Changed());
        withoutTree = relationships.ReadWithoutTree();
        // The list in memory is compared as well as the bytes, since one could be brought up to
        // date without the other.
        std::string all;
        for (const engine::Relationship& relationship : relationships.All())
            all += relationship.Id + ":" + relationship.Target + " ";
        return all + "\n" + relationships.Serialize();
    };
    for (const auto& part : parts) {
        for (const bool remove : {false, true}) {
            SCOPED_TRACE(std::string(part.Name) + (remove ? ", removed" : ", added"));
            bool withoutTree = false;
            // The flag from this call is not looked at; the next call overwrites it, and that
            // value is the one checked.
            const std::string tree = changed(part.Bytes, false, remove, withoutTree);
            EXPECT_EQ(changed(part.Bytes, true, remove, withoutTree), tree);
            EXPECT_EQ(withoutTree, !remove && part.AddedWithoutTree);
            // Two results that are wrong in the same way would be equal, so the text itself is
            // checked once: the order of the attributes, the relative and escaped target, and that
            // another relationship follows directly.
            if (!remove) {
                EXPECT_NE(tree.find("\" Type=\"" + kImage +
                                    "\" Target=\"media/e&amp;.png\"/><Relationship Id=\"rId"),
                          std::string::npos)
                    << tree;
            }
        }
    }
}

}  // namespace
}  // namespace inkveil::testing
