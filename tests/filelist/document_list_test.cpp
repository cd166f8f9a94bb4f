/*
 * Checks the ordered list of document paths and the free functions that build its count caption
 * and classify file names. Each list test drives its own DocumentList through adds, removals or
 * clearing and reads it back by position, counted from 1. The caption and name tests compare plain
 * values and share no state.
 */
#include "filelist/document_list.h"

#include <gtest/gtest.h>

#include <string>

namespace inkveil::testing {
namespace {

TEST(DocumentList, AddKeepsOrderAndSkipsExactDuplicatesOnly) {
    DocumentList list;
    EXPECT_TRUE(list.Add("/docs/b.doc"));
    EXPECT_TRUE(list.Add("/docs/a.doc"));
    EXPECT_FALSE(list.Add("/docs/b.doc"));
    // No normalisation: other letter case and a doubled separator make other entries.
    EXPECT_TRUE(list.Add("/Docs/B.doc"));
    EXPECT_TRUE(list.Add("/docs//a.doc"));

    ASSERT_EQ(list.Count(), 4u);
    EXPECT_EQ(list.Entry(1), "/docs/b.doc");
    EXPECT_EQ(list.Entry(2), "/docs/a.doc");
    EXPECT_EQ(list.Entry(3), "/Docs/B.doc");
    EXPECT_EQ(list.Entry(4), "/docs//a.doc");
    EXPECT_TRUE(list.IsInList("/Docs/B.doc"));
    EXPECT_FALSE(list.IsInList("/docs/B.doc"));
}

TEST(DocumentList, RemovedAndClearedEntriesCanBeAddedAgain) {
    DocumentList list;
    list.Add("1.doc");
    list.Add("2.doc");
    list.Add("3.doc");

    // After this call 3.doc moves up to position 2, so RemoveAt(3) below points past the end and
    // does nothing.
    list.RemoveAt(2);
    list.RemoveAt(0);  // outside the positions: ignored
    list.RemoveAt(3);
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"1.doc", "3.doc"}));
    EXPECT_FALSE(list.IsInList("2.doc"));
    // Removal must also forget the path for the duplicate check. The entry then returns at the
    // end, not in its old place.
    EXPECT_TRUE(list.Add("2.doc"));
    EXPECT_EQ(list.Entry(3), "2.doc");

    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.IsInList("1.doc"));
    EXPECT_TRUE(list.Add("1.doc"));
}

TEST(DocumentList, HoldsMoreEntriesThanA16BitPosition) {
    DocumentList list;
    // Above 32767, the largest signed 16-bit value. Names count from 0 and positions from 1, so
    // position 32768 holds 32767.doc.
    constexpr std::size_t kCount = 40000;
    for (std::size_t i = 0; i < kCount; ++i) {
        list.Add("/d/" + std::to_string(i) + ".doc");
    }
    EXPECT_FALSE(list.Add("/d/39999.doc"));
    ASSERT_EQ(list.Count(), kCount);
    EXPECT_EQ(list.Entry(32768), "/d/32767.doc");
    EXPECT_EQ(list.Entry(kCount), "/d/39999.doc");
    list.RemoveAt(kCount);
    EXPECT_EQ(list.Count(), kCount - 1);
}

TEST(CountText, NumberBetweenTheWordsWithoutColon) {
    EXPECT_EQ(CountText(0), "待处理文件0项");
    EXPECT_EQ(CountText(3), "待处理文件3项");
    EXPECT_EQ(CountText(40000), "待处理文件40000项");
    EXPECT_STREQ(kInitialCountText, "待处理文件：0项");
}

TEST(DocumentNames, SuffixRuleAndOwnerFiles) {
    struct Case {
        const char* name;
        bool withoutDocx;
        bool withDocx;
    };
    // The suffix is matched at the very end of the name, ignoring letter case. A bare ".doc"
    // passes, "doc" lacks the dot, and a folder called "a.doc" does not make "k.txt" a document.
    const Case cases[] = {
        {"a.doc", true, true},          {"B.DOC", true, true},
        {"c.Doc", true, true},          {"d.docx", false, true},
        {"E.DOCX", false, true},        {"f.DocX", false, true},
        {"g.dot", false, false},        {"h.docm", false, false},
        {"i.rtf", false, false},        {"doc", false, false},
        {".doc", true, true},           {"j.doc.txt", false, false},
        {"/a.doc/k.txt", false, false}, {"/x/文件😀.DOC", true, true},
        {"l.do", false, false},         {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDocumentName(c.name, false), c.withoutDocx) << c.name;
        EXPECT_EQ(IsDocumentName(c.name, true), c.withDocx) << c.name;
    }

    EXPECT_TRUE(IsOwnerFile("~$a.doc"));
    EXPECT_TRUE(IsOwnerFile("~$"));
    EXPECT_FALSE(IsOwnerFile("~a.doc"));
    EXPECT_FALSE(IsOwnerFile("a~$.doc"));
    EXPECT_FALSE(IsOwnerFile("$~a.doc"));
}

}  // namespace
}  // namespace inkveil::testing
