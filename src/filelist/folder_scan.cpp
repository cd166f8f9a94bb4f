#include "filelist/folder_scan.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "filelist/natural_order.h"
#include "platform/file_attributes.h"
#include "platform/folder_listing.h"
#include "platform/paths.h"

namespace inkveil {

namespace {

using platform::FolderEntry;

bool Has(std::uint32_t attributes, std::uint32_t bit) {
    return (attributes & bit) != 0;
}

// The document test of both listings: a document name that is not an owner file.
bool IsListedDocument(const std::string& name, bool docxSupported) {
    return IsDocumentName(name, docxSupported) && !IsOwnerFile(name);
}

// The entries of a folder, sorted by name as Explorer shows them.
std::vector<FolderEntry> SortedListing(const std::string& prefix) {
    std::vector<FolderEntry> entries;
    platform::ListFolder(prefix, [&](const FolderEntry& entry) {
        entries.push_back(entry);
        return true;
    });
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return NaturalLess(a.Name, b.Name);
    });
    return entries;
}

}  // namespace

std::string WithTrailingSeparator(const std::string& folder) {
    if (!folder.empty() && platform::IsPathSeparator(folder.back())) {
        return folder;
    }
    return folder + platform::kPathSeparator;
}

void AddFolderFlat(DocumentList& list, const std::string& folder, bool docxSupported) {
    if (folder.empty()) {
        return;
    }
    const std::string prefix = WithTrailingSeparator(folder);
    for (const FolderEntry& entry : SortedListing(prefix)) {
        if (entry.Attributes != platform::kInvalidAttributes &&
            !Has(entry.Attributes, platform::kAttrDirectory) &&
            IsListedDocument(entry.Name, docxSupported)) {
            list.Add(prefix + entry.Name);
        }
    }
}

void ScanFolder(DocumentList& list, const std::string& folder, bool docxSupported) {
    if (folder.empty()) {
        return;
    }
    // Folders still to walk, the next one at the back; each folder's subfolders are pushed in
    // reverse listing order so that they are walked in listing order, depth first.
    std::vector<std::string> pending{folder};
    std::unordered_set<std::string> walked;
    std::vector<std::string> subfolders;
    while (!pending.empty()) {
        const std::string prefix = WithTrailingSeparator(pending.back());
        pending.pop_back();
        if (const auto identity = platform::FolderIdentity(prefix)) {
            if (!walked.insert(*identity).second) {
                continue;
            }
        }
        subfolders.clear();
        for (const FolderEntry& entry : SortedListing(prefix)) {
            if (entry.Attributes == platform::kInvalidAttributes ||
                Has(entry.Attributes, platform::kAttrSystem)) {
                continue;
            }
            if (Has(entry.Attributes, platform::kAttrDirectory)) {
                subfolders.push_back(prefix + entry.Name);
            } else if (IsListedDocument(entry.Name, docxSupported)) {
                list.Add(prefix + entry.Name);
            }
        }
        // A folder too deep for the system to list is listed itself, so that its documents
        // fail with a message saying why instead of being passed by in silence.
        if (platform::PathLengthProblem(prefix)) {
            list.Add(prefix);
        }
        pending.insert(pending.end(), std::make_move_iterator(subfolders.rbegin()),
                       std::make_move_iterator(subfolders.rend()));
    }
}

}  // namespace inkveil
