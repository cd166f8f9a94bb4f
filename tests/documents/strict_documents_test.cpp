// A Strict Open XML document (strict.docx, the Strict form of first_page.docx): both watermarks
// go into it in Strict's namespaces and relationship types, and other readers (LibreOffice)
// read the result.
#include <gtest/gtest.h>

#include <string>

#include "saved_document.h"

namespace inkveil::testing {
namespace {

class StrictDocuments : public SavedDocumentTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(StrictDocuments, WatermarkIsWrittenInStrict) {
    const std::string job = GetParam();
    ASSERT_NO_FATAL_FAILURE(
        Run("strict",
            {job == "text" ? TextWatermarkJob(Layout::Diagonal)
                           : PictureWatermarkJob(FixturesDir() / "images" / "watermark.png")}));
    const std::string marker = job == "text" ? "<v:textpath" : "<v:imagedata";
    int watermarked = 0;
    for (const std::string& part : After().PartNames()) {
        if (Before().Has(part) && Before().Bytes(part) == After().Bytes(part))
            continue;
        const std::string& bytes = After().Bytes(part);
        if (part.find("header") != std::string::npos && bytes.find(marker) != std::string::npos)
            ++watermarked;
        for (const char* transitional :
             {"schemas.openxmlformats.org/wordprocessingml", "schemas.openxmlformats.org/drawingml",
              "schemas.openxmlformats.org/officeDocument"}) {
            EXPECT_EQ(bytes.find(transitional), std::string::npos) << part << ": " << bytes;
        }
    }
    EXPECT_EQ(watermarked, 2);  // the first-page header and the primary one
}

INSTANTIATE_TEST_SUITE_P(Jobs, StrictDocuments, ::testing::Values("text", "picture"));

}  // namespace
}  // namespace inkveil::testing
