#include "cli/document_collection.h"

#include <filesystem>
#include <system_error>

#include "cli/utf8_path.h"
#include "filelist/folder_scan.h"

namespace inkveil::cli {
namespace {

// Both built-in engine and Word take .docx.
constexpr bool kDocxSupported = true;

// Removes the entries from position first on that lie below folder.
void LeaveOutFolder(DocumentList& list, std::size_t first, const std::string& folder) {
    for (std::size_t position = list.Count(); position >= first && position > 0; --position) {
        if (list.Entry(position).starts_with(folder)) {
            list.RemoveAt(position);
        }
    }
}

}  // namespace

std::variant<CollectedDocuments, MissingPath> CollectDocuments(
    const std::vector<std::string>& paths, bool recursive,
    const std::optional<std::string>& outputFolder) {
    CollectedDocuments collected;
    const std::string skipped =
        outputFolder ? WithTrailingSeparator(AbsolutePathText(*outputFolder)) : std::string();
    for (const std::string& path : paths) {
        std::error_code error;
        const auto status = std::filesystem::status(PathFromUtf8(path), error);
        if (error == std::errc::filename_too_long) {
            // Processing it fails with a message saying so, instead of passing it by.
            collected.List.Add(AbsolutePathText(path));
            collected.Roots.resize(collected.List.Count(), std::string());
            continue;
        }
        if (error || !std::filesystem::exists(status)) {
            return MissingPath{path};
        }
        std::string text = AbsolutePathText(path);
        if (std::filesystem::is_directory(status)) {
            text = WithTrailingSeparator(text);
            const std::size_t first = collected.List.Count() + 1;
            if (recursive) {
                ScanFolder(collected.List, text, kDocxSupported);
            } else {
                AddFolderFlat(collected.List, text, kDocxSupported);
            }
            if (!skipped.empty()) {
                LeaveOutFolder(collected.List, first, skipped);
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
