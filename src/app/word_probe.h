// What the start-up checks learn from the word processor behind "Word.Application".
#pragma once

#include <functional>
#include <string>

#include "inkveil/version.h"
#include "watermark/word.h"

namespace inkveil::app {

inline constexpr const char* kVersionText = kVersion;

// The Windows Installer product key of the file-format compatibility pack (Simplified Chinese)
// that lets a Word older than 12 open .docx files.
inline constexpr const char* kCompatibilityPackKey =
    "SOFTWARE\\Classes\\Installer\\Products\\00002109020040800000000000F01FEC";

struct WordProbeResult {
    char PageDigit = '2';  // "1" for a major version of 10 or more, "2" below
    bool DocxSupported = false;
    // WPS (IsKingsoftSuite): a fresh instance for every document, one document at a time.
    bool InstancePerDocument = false;
};

// The integer value of a version text such as "11.0": its leading digits; 0 when there are
// none.
int MajorVersion(const std::string& versionText);

// True when the start-up folder holds "KingSoft" or the installation folder "Kingsoft", in any
// letter case, after its first character.
bool IsKingsoftSuite(const std::string& startupPath, const std::string& installPath);

// Asks the application for its version and folders. Each step that fails counts as giving
// nothing and the next step still runs; a failed key probe counts as an absent key.
WordProbeResult ProbeWordProcessor(word::Application& application,
                                   const std::function<bool(const std::string&)>& keyExists);

// The query of the info page's address: "VER=" + version + "&Word=" + digit.
std::string InfoPageQuery(char pageDigit);

}  // namespace inkveil::app
