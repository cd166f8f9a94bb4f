// Legacy .doc documents without Word: LibreOffice converts each to .docx in a private folder,
// the built-in engine applies the operation there, and LibreOffice converts the result back to
// .doc ("MS Word 97"), which then replaces the original the way every save does. Documents that
// are not Word 97 files go to the engine unchanged.
//
// The applications it makes also offer word::DocumentBatch, so that a group of documents costs
// one LibreOffice run each way instead of two per document.
#pragma once

#include <memory>
#include <string>

#include "watermark/word.h"

namespace inkveil::libreoffice {

inline constexpr const char* kNoLibreOffice =
    "处理 .doc 文档需要安装 Microsoft Word、WPS 或 LibreOffice";
inline constexpr const char* kNoLibreOfficeForDocx = "将 .doc 另存为 .docx 需要安装 LibreOffice";

struct RouteSettings {
    // LibreOffice's program; empty where there is none: a .doc then fails with kNoLibreOffice
    // (kNoLibreOfficeForDocx when it was to be saved as .docx), and nothing is touched.
    std::string Soffice;
    // Write the processed document as a .docx of the same name beside the .doc, which stays as
    // it is; a file of that name is never replaced.
    bool SaveAsDocx = false;
};

// Create("Word.Application") gives an independent application, with a private folder and a
// LibreOffice profile of its own, made when the first .doc document needs them and removed
// when it quits. Separate applications may be used from separate threads at once.
std::unique_ptr<word::ApplicationFactory> MakeDocRouteFactory(RouteSettings settings);

// LibreOffice's program as the setting INKVEIL_SOFFICE names it (empty: none is to be used),
// else as found on the program search path or in its usual install folders; empty when there is
// none.
std::string FindSoffice();

// Whether the file is a Word 97-2003 document (a compound file with a WordDocument stream and
// no encryption of the whole package).
bool IsWord97File(const std::string& path);

}  // namespace inkveil::libreoffice
