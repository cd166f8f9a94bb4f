#include "cli/document_collection.h"

#include <filesystem>
#include <system_error>

#include "cli/utf8_path.h"
#include "filelist/folder_scan.h"

namespace inkveil::cli {
namespace {

// Both built-in engine and Word take .docx.
constexpr bool kDocxSupported = true;

}  // namespace

std::variant<CollectedDocuments, MissingPath> CollectDocuments(
    const std::vector<std::string>& paths, bool recursive) {
    CollectedDocuments collected;
    for (const std::string& path : paths) {
        std::error_code error;
        const auto status = std::filesystem::status(PathFromUtf8(path), error);
        if (error || !std::filesystem::exists(status)) {
            return MissingPath{path};
        }
        std::string text = AbsolutePathText(path);
        if (std::filesystem::is_directory(status)) {
            text = WithTrailingSeparator(text);
            if (recursive) {
                ScanFolder(collected.List, text, kDocxSupported);
            } else {
                AddFolderFlat(collected.List, text, kDocxSupported);
            }
            collected.Roots.resize(collected.List.Count(), text);
        } else {
            collected.List.Add(text);
            collected.Roots.resize(collected.List.Count(), std::string());
        }
    }
    return collected;
}

}  // namespace inkveil::cli
