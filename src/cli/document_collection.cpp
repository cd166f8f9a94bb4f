#include "cli/document_collection.h"

#include <filesystem>
#include <system_error>

#include "batch/parallel_run.h"
#include "cli/utf8_path.h"
#include "filelist/folder_scan.h"
#include "platform/paths.h"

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
    const std::optional<std::string>& outputFolder, unsigned threads, std::string_view firstBytes) {
    std::vector<platform::PathLook> looked(paths.size());
    ForEachIndex(paths.size(), threads, kLeastPerThread,
                 [&](std::size_t i) { looked[i] = platform::LookAtPath(paths[i], firstBytes); });
    CollectedDocuments collected;
    // A file named itself, with what its look found when it is new to the list.
    const auto addFile = [&](const std::string& text, std::size_t i) {
        if (collected.List.Add(text) && !firstBytes.empty()) {
            collected.StartsWith.resize(collected.List.Count());
            collected.StartsWith.back() = looked[i].StartsWith;
        }
        collected.Roots.resize(collected.List.Count(), std::string());
    };
    const std::string skipped =
        outputFolder ? WithTrailingSeparator(AbsolutePathText(*outputFolder)) : std::string();
    // Asked for once: for each path again it would take longer than the look at the path.
    const std::string workingFolder = NormalWorkingFolder();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        const std::error_code& error = looked[i].Error;
        const std::filesystem::file_status& status = looked[i].Status;
        if (error == std::errc::filename_too_long) {
            // Processing it fails with a message saying so, instead of passing it by.
            addFile(AbsolutePathText(path, workingFolder), i);
            continue;
        }
        if (error || !std::filesystem::exists(status)) {
            return MissingPath{path};
        }
        std::string text = AbsolutePathText(path, workingFolder);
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
            addFile(text, i);
        }
    }
    if (!firstBytes.empty()) {
        collected.StartsWith.resize(collected.List.Count());
    }
    return collected;
}

}  // namespace inkveil::cli
