#include "cli/document_collection.h"

#include <filesystem>
#include <system_error>

#include "batch/parallel_run.h"
#include "cli/utf8_path.h"
#include "filelist/folder_scan.h"

namespace inkveil::cli {
namespace {

// A thread looks up no fewer paths than this: fewer take less time than its start.
constexpr std::size_t kLeastPerThread = 128;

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
    const std::optional<std::string>& outputFolder, unsigned threads) {
    struct Looked {
        std::filesystem::file_status Status;
        std::error_code Error;
    };
    std::vector<Looked> looked(paths.size());
    ForEachIndex(paths.size(), threads, kLeastPerThread, [&](std::size_t i) {
        looked[i].Status = std::filesystem::status(PathFromUtf8(paths[i]), looked[i].Error);
    });
    CollectedDocuments collected;
    const std::string skipped =
        outputFolder ? WithTrailingSeparator(AbsolutePathText(*outputFolder)) : std::string();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        const std::error_code& error = looked[i].Error;
        const std::filesystem::file_status& status = looked[i].Status;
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
