// What an implementation of the automation port may offer beyond Word's object model: working
// on a group of documents in one go. The .doc route through LibreOffice converts a whole group
// in one call of the converter, where a call per document would start it every time.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace inkveil::word {

class DocumentBatch {
  public:
    virtual ~DocumentBatch() = default;
    // The documents that are about to be opened, in order: they may be made ready in one go.
    // Only a hint: a document opened without it is made ready on its own.
    virtual void Prepare(const std::vector<std::string>& paths) = 0;
    // From now on a document closed with saving is saved only by FinishSaves.
    virtual void HoldSaves() = 0;
    // Saves the documents closed with saving since HoldSaves, in one go. For each of them, in
    // the order they were closed: nothing, or the description of the failure (the document's
    // file then stays as it was). Closing saves at once again afterwards.
    virtual std::vector<std::optional<std::string>> FinishSaves() = 0;
};

}  // namespace inkveil::word
