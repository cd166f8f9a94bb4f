// Running one job on a real document with the built-in engine, and checking the result
// with the package checker, as the document tests and the apply tool do.
#pragma once

#include <filesystem>
#include <string>

#include "scratch_folder.h"
#include "watermark/job_settings.h"

namespace inkveil::testing {

// The folder the fixture set-up writes the test documents into.
std::filesystem::path FixturesDir();

// Opens the document with the engine, runs the job's operation on it, clears the open
// password and closes it with saving, as a batch run does. Throws word::AutomationError.
void ApplyAndSave(const std::filesystem::path& document, const JobSettings& settings);

struct CheckResult {
    bool passed = false;
    std::string report;
};

// Runs the package checker (schemas, relationships, content types, python-docx and
// LibreOffice) on a saved document against the file it was made from.
CheckResult CheckSavedDocument(const std::filesystem::path& saved,
                               const std::filesystem::path& original);

}  // namespace inkveil::testing
