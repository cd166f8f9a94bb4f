// Opening a document once and replacing it so that it is never left half written, and so that
// nobody else who may write into its folder can redirect the save (see platform::DocumentFile).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/document_file.h"

namespace inkveil::engine {

// Opens and locks the document at path; throws EngineError with the reason.
std::unique_ptr<platform::DocumentFile> OpenOriginal(const std::string& path);

// write() fills a temporary file beside the original; that file is flushed to the disk, takes
// the original's permissions, owner, group and extended attributes, and is renamed over it,
// unless the original was changed or replaced since it was opened. When the original was opened
// through a symbolic link, the file it pointed to then is replaced and the link stays. On
// failure the temporary file is removed, the original is untouched and EngineError
// is thrown.
void ReplaceFileSafely(platform::DocumentFile& original,
                       const std::function<void(platform::ReplacementFile&)>& write);

// The same with the new contents given whole, or as a file someone else produced (read, never
// moved: it may lie anywhere).
void ReplaceFileSafely(platform::DocumentFile& original, std::string_view bytes);
void ReplaceFileSafelyByCopyOf(platform::DocumentFile& original, const std::string& producedPath);

}  // namespace inkveil::engine
