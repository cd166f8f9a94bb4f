/*
 * Takes a search-path hit as it is, but tests each install candidate, since that list may name
 * paths that do not exist.
 */
#include "platform/office_install.h"
#include "platform/program_run.h"

namespace inkveil::platform {

std::string FindLibreOffice() {
    if (auto onPath = FindProgramOnPath(LibreOfficeProgramNames())) {
        return *onPath;
    }
    for (const std::string& candidate : LibreOfficeInstallCandidates()) {
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

}  // namespace inkveil::platform
