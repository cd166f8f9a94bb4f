// LibreOffice converting documents, many in one call, with a user profile of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace inkveil::libreoffice {

// Import filter and target of the two directions.
inline constexpr const char* kWord97Filter = "MS Word 97";
inline constexpr const char* kDocxFilter = "MS Word 2007 XML";
inline constexpr const char* kToDocx = "docx:MS Word 2007 XML";
inline constexpr const char* kToDoc = "doc:MS Word 97";

struct ConversionResult {
    std::optional<std::string> Output;  // the converted file
    std::string Problem;                // else what LibreOffice said, or why it could not run
};

// The profile lies in a folder of its own, so that a LibreOffice the user has open is neither
// asked to do the work nor disturbed by it. Calls may not overlap.
class Converter {
  public:
    Converter(std::string soffice, std::string profileFolder);

    // Converts every input (each read with inputFilter) into outFolder, named after its stem;
    // the inputs' stems must differ. One LibreOffice run for all of them, as long as it goes
    // well: an input that fails is converted again on its own, for LibreOffice's reason and so
    // that a run that broke off does not fail the inputs after it.
    std::vector<ConversionResult> Convert(const std::vector<std::string>& inputs,
                                          const std::string& inputFilter, const std::string& target,
                                          const std::string& outFolder);

    // The number of times LibreOffice was started.
    int Runs() const { return runs_; }

  private:
    struct RunOutcome {
        std::string Problem;  // when nothing was converted: why
        std::string Said;     // LibreOffice's own messages
    };
    RunOutcome RunOnce(const std::vector<std::string>& inputs, const std::string& inputFilter,
                       const std::string& target, const std::string& outFolder);

    std::string soffice_;
    std::string profileFolder_;
    int runs_ = 0;
};

}  // namespace inkveil::libreoffice
