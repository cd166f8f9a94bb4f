// Paths as the file: addresses LibreOffice takes for its settings.
#pragma once

#include <string>

namespace inkveil::libreoffice {

// file:///... for an absolute path (UTF-8), every byte outside the unreserved characters and
// "/" percent-encoded; on Windows backslashes become slashes and the drive stays as it is.
std::string FileUrl(const std::string& absolutePath);

}  // namespace inkveil::libreoffice
