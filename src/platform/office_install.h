// Where LibreOffice is usually installed.
#pragma once

#include <string>
#include <vector>

namespace inkveil::platform {

// The names LibreOffice's program is found under on the program search path, in order.
std::vector<std::string> LibreOfficeProgramNames();

// The paths LibreOffice's program has in its usual install folders, and on Windows the one the
// registry's App Paths names, in the order they are to be tried; they need not exist.
std::vector<std::string> LibreOfficeInstallCandidates();

}  // namespace inkveil::platform

namespace inkveil::platform {

// LibreOffice's program: the first of its names on the program search path, else the first
// install candidate that is an executable file; empty when there is none.
std::string FindLibreOffice();

}  // namespace inkveil::platform
