// The common steps of a document test: copy a fixture, run a job on the copy, check that
// the saved file is sound, and compare what it holds with the original.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document_run.h"
#include "docx_contents.h"
#include "watermark/job_settings.h"

namespace inkveil::testing {

JobSettings TextWatermarkJob(Layout layout);
JobSettings PictureWatermarkJob(const std::filesystem::path& picture);
JobSettings RemovalJob(bool clearPictures, bool clearTextEffects);
JobSettings DeleteBySizeJob(float widthCm, float heightCm);

// A section's header: section index from 0 and the reference type.
struct StoryRef {
    int section;
    std::string type;
};

class SavedDocumentTest : public ::testing::Test {
  protected:
    SavedDocumentTest();

    // Copies the fixture into a temporary folder and runs the jobs on the copy, each one
    // as a run of its own; then checks the saved file and reads both packages.
    void Run(const std::string& fixture, const std::vector<JobSettings>& jobs);

    const DocxPackage& Before() const { return *before_; }
    const DocxPackage& After() const { return *after_; }

    // The part of a section's header in a package, "" when there is none.
    static std::string HeaderPart(const DocxPackage& package, const StoryRef& ref);

    // Drawings of a part that match a test; none when the part is "" or missing.
    static std::vector<Drawing> DrawingsOf(const DocxPackage& package, const std::string& part,
                                           const std::function<bool(const Drawing&)>& test);

    // Every header and footer part of the saved document.
    std::vector<std::string> StoryPartsAfter() const;

    // Expects the paragraphs of every header and footer of the original to read as before.
    void ExpectHeaderAndFooterTextKept() const;
    void ExpectUnchanged(const std::string& part) const;

    ScratchFolder folder_;
    std::filesystem::path saved_;
    std::filesystem::path original_;
    std::unique_ptr<DocxPackage> before_;
    std::unique_ptr<DocxPackage> after_;
};

}  // namespace inkveil::testing
