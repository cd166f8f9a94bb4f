/*
 * Builds the job settings the document tests share and carries out their run-and-compare steps.
 * Run copies a fixture, applies the jobs to the copy and only then loads both packages, so
 * whatever reads Before() or After() needs a Run that reached its end. The comparisons pair parts
 * of the two packages by name.
 */
#include "saved_document.h"

#include <set>

#include "watermark/word.h"

namespace inkveil::testing {

JobSettings TextWatermarkJob(Layout layout) {
    JobSettings job;
    job.Operation = Operation::AddTextWatermark;
    job.Layout = layout;
    job.SizeMode = TextSize::Half;
    return job;
}

JobSettings PictureWatermarkJob(const std::filesystem::path& picture) {
    JobSettings job;
    job.Operation = Operation::AddPictureWatermark;
    job.PicturePath = picture.string();
    job.ScaleChoice = kScaleAuto;
    job.Washout = true;
    return job;
}

JobSettings RemovalJob(bool clearPictures, bool clearTextEffects) {
    JobSettings job;
    job.Operation = Operation::RemoveWatermarks;
    job.ClearPictures = clearPictures;
    job.ClearTextEffects = clearTextEffects;
    return job;
}

JobSettings DeleteBySizeJob(float widthCm, float heightCm) {
    JobSettings job;
    job.Operation = Operation::DeletePicturesBySize;
    job.DeleteWidthCm = widthCm;
    job.DeleteHeightCm = heightCm;
    return job;
}

// gtest has a current test while it constructs the fixture object. In a parameterised test the
// name includes the parameter's label after a slash, as in
// "OnlyTheShapesTheJobNamesGo/RemovalOfBoth".
SavedDocumentTest::SavedDocumentTest()
    : folder_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

void SavedDocumentTest::Run(const std::string& fixture, const std::vector<JobSettings>& jobs) {
    original_ = FixturesDir() / (fixture + ".docx");
    saved_ = folder_.Root() / (std::filesystem::path(fixture).filename().string() + ".docx");
    ASSERT_TRUE(std::filesystem::is_regular_file(original_)) << original_;
    // Throws if the target exists, so one test cannot run the same fixture twice.
    std::filesystem::copy_file(original_, saved_);
    for (const auto& job : jobs) {
        try {
            // Each job works on the file the previous one saved, so their order matters. A failed
            // job leaves Run before the packages are loaded.
            ApplyAndSave(saved_, job);
        } catch (const word::AutomationError& error) {
            FAIL() << fixture << ": the job failed: " << error.what();
        }
    }
    // A failed check does not end Run: the packages still load and the test's own comparisons can
    // add detail.
    const CheckResult check = CheckSavedDocument(saved_, original_);
    EXPECT_TRUE(check.passed) << check.report;
    before_ = std::make_unique<DocxPackage>(original_);
    after_ = std::make_unique<DocxPackage>(saved_);
}

std::string SavedDocumentTest::HeaderPart(const DocxPackage& package, const StoryRef& ref) {
    const auto sections = package.Sections();
    // With two sections, index 2 gives "". The index must not be negative.
    if (ref.section >= static_cast<int>(sections.size())) {
        return {};
    }
    const auto& headers = sections[static_cast<std::size_t>(ref.section)].headers;
    const auto found = headers.find(ref.type);
    return found == headers.end() ? std::string() : found->second;
}

std::vector<Drawing> SavedDocumentTest::DrawingsOf(
    const DocxPackage& package, const std::string& part,
    const std::function<bool(const Drawing&)>& test) {
    std::vector<Drawing> matching;
    if (part.empty() || !package.Has(part)) {
        return matching;
    }
    for (const auto& drawing : Drawings(package.Xml(part))) {
        if (test(drawing)) {
            // The copied Drawing still holds a node of the package's parsed document, so the
            // package must outlive the result.
            matching.push_back(drawing);
        }
    }
    return matching;
}

std::vector<std::string> SavedDocumentTest::StoryPartsAfter() const {
    // Sections that inherit a header name the same part; the set lists it once, sorted by name.
    std::set<std::string> parts;
    for (const auto& section : After().Sections()) {
        for (const auto& [type, part] : section.headers) {
            parts.insert(part);
        }
        for (const auto& [type, part] : section.footers) {
            parts.insert(part);
        }
    }
    return {parts.begin(), parts.end()};
}

void SavedDocumentTest::ExpectHeaderAndFooterTextKept() const {
    // Walks the original's parts, so one that a job added is not compared.
    for (const auto& section : Before().Sections()) {
        for (const auto* stories : {&section.headers, &section.footers}) {
            for (const auto& [type, part] : *stories) {
                ASSERT_TRUE(After().Has(part)) << part << " is gone";
                EXPECT_EQ(ParagraphTexts(Before().Xml(part)), ParagraphTexts(After().Xml(part)))
                    << part;
            }
        }
    }
}

void SavedDocumentTest::ExpectUnchanged(const std::string& part) const {
    ASSERT_TRUE(After().Has(part)) << part << " is gone";
    // Comparing inside EXPECT_TRUE keeps the raw bytes out of the failure message.
    EXPECT_TRUE(Before().Bytes(part) == After().Bytes(part)) << part << " changed";
}

}  // namespace inkveil::testing
