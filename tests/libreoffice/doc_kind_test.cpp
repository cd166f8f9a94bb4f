// Which files take the .doc route: Word 97 files by their streams, whatever the case of the
// stream names and whatever the file is called.
#include <gtest/gtest.h>

#include <string>

#include "compound_file_bytes.h"
#include "libreoffice/doc_route.h"
#include "scratch_folder.h"

namespace inkveil::testing {

using inkveil::libreoffice::IsWord97File;

namespace {

struct DocKind {
    const char* Name;
    std::string Bytes;
    bool IsWord97;
};

class DocKindTest : public ::testing::TestWithParam<DocKind> {};

TEST_P(DocKindTest, AWord97FileIsToldByItsStreams) {
    const ScratchFolder folder("doc-kind");
    EXPECT_EQ(IsWord97File(folder.Write("document.docx", GetParam().Bytes)), GetParam().IsWord97);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DocKindTest,
    ::testing::Values(DocKind{"word", CompoundFile("WordDocument"), true},
                      DocKind{"capitals", CompoundFile("WORDDOCUMENT"), true},
                      DocKind{"lower", CompoundFile("worddocument"), true},
                      DocKind{"encrypted", CompoundFile("EncryptionInfo"), false},
                      DocKind{"other", CompoundFile("Workbook"), false},
                      DocKind{"zip", std::string("PK\x03\x04 not a compound file"), false}),
    [](const auto& kind) { return std::string(kind.param.Name); });

}  // namespace
}  // namespace inkveil::testing
