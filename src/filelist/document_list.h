// The list of documents the next run processes: full paths in the order they were added,
// unique by exact, case-sensitive text.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace inkveil {

class DocumentList {
  public:
    // True when some entry's text equals path exactly (case-sensitive, no normalisation).
    bool IsInList(const std::string& path) const;
    // The add step of every road: appends path unless it is listed already. True when added.
    // Takes constant time on average, so filling the list costs linear time.
    bool Add(const std::string& path);
    // Positions count from 1; a position outside 1 to Count() is ignored.
    void RemoveAt(std::size_t position);
    void Clear();
    std::size_t Count() const { return entries_.size(); }
    const std::string& Entry(std::size_t position) const { return entries_.at(position - 1); }
    const std::vector<std::string>& Entries() const { return entries_; }

  private:
    std::vector<std::string> entries_;
    std::unordered_set<std::string> index_;
};

// "待处理文件" + count + "项".
std::string CountText(std::size_t count);
// What the count label reads before the first refresh.
inline constexpr const char* kInitialCountText = "待处理文件：0项";

// ".DOC" always, ".DOCX" while docxSupported, case-insensitive, on the end of the name.
bool IsDocumentName(const std::string& name, bool docxSupported);
// The word processor's owner file beside an open document: a name beginning with "~$".
bool IsOwnerFile(const std::string& name);

}  // namespace inkveil
