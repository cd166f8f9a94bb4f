// Running one job on a real document with the built-in engine, and checking the result
// with the package checker, as the document tests and the apply tool do.
#pragma once

#include <filesystem>
#include <string>

#include "watermark/job_settings.h"

namespace inkveil::doctest {

// The folder the fixture set-up writes the test documents into.
std::filesystem::path FixturesDir();

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
  public:
    explicit TempFolder(const std::string& label);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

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

std::string ReadFile(const std::filesystem::path& path);

}  // namespace inkveil::doctest
