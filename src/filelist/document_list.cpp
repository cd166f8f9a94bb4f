/*
 * Keeps each path twice, in a vector for order and positions and in a hash set for quick
 * membership tests, so every change has to touch both. The free functions hold no state: they word
 * the count and classify names by how they end or begin.
 */
#include "filelist/document_list.h"

#include <algorithm>
#include <string_view>

namespace inkveil {

bool DocumentList::IsInList(const std::string& path) const {
    return index_.contains(path);
}

bool DocumentList::Add(const std::string& path) {
    if (!index_.insert(path).second) {
        return false;
    }
    entries_.push_back(path);
    return true;
}

void DocumentList::RemoveAt(std::size_t position) {
    // Zero must be refused before the subtraction below, which would wrap.
    if (position < 1 || position > entries_.size()) {
        return;
    }
    const auto entry = entries_.begin() + static_cast<std::ptrdiff_t>(position - 1);
    // The set goes first: its key is read from the vector's string, which the next line destroys.
    index_.erase(*entry);
    entries_.erase(entry);
}

void DocumentList::Clear() {
    entries_.clear();
    index_.clear();
}

std::string CountText(std::size_t count) {
    return "待处理文件" + std::to_string(count) + "项";
}

namespace {

// True when name ends with suffix, compared without regard to ASCII letter case; suffix is
// given in upper case.
bool EndsWithUpper(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char c, char upper) {
        return (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == upper;
    });
}

}  // namespace

bool IsDocumentName(const std::string& name, bool docxSupported) {
    return EndsWithUpper(name, ".DOC") || (docxSupported && EndsWithUpper(name, ".DOCX"));
}

bool IsOwnerFile(const std::string& name) {
    return name.starts_with("~$");
}

}  // namespace inkveil
