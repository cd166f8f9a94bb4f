/*
 * Splits the dialog's text at its separator: a single part is a path by itself, while among
 * several the first is the folder that each later part is joined to.
 */
#include "filelist/open_dialog_text.h"

#include "platform/paths.h"

namespace inkveil {

namespace {

// The parts are views into text and last only as long as its buffer.
std::vector<std::string_view> SplitParts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(kDialogTextSeparator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::string JoinFolderAndName(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // A folder that already ends in a separator, such as a drive root, gets no second one, and an
    // empty folder leaves the name as it is.
    if (!path.empty() && !platform::IsPathSeparator(path.back())) {
        path += platform::kPathSeparator;
    }
    path += name;
    return path;
}

}  // namespace

std::vector<std::string> ChosenPaths(std::string_view dialogText) {
    if (dialogText.empty()) {
        return {};
    }
    const std::vector<std::string_view> parts = SplitParts(dialogText);
    if (parts.size() == 1) {
        return {std::string(parts.front())};
    }
    std::vector<std::string> paths;
    paths.reserve(parts.size() - 1);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        paths.push_back(JoinFolderAndName(parts.front(), parts[i]));
    }
    return paths;
}

}  // namespace inkveil
