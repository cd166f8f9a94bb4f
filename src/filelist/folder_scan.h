// Adding the documents of a folder: the flat listing of the folder itself, and the walk of
// the folder with everything below it. Both skip documents already listed and report nothing:
// a folder that cannot be listed, or an entry that cannot be examined, simply adds nothing, and
// so does an empty folder text.
#pragma once

#include <string>

#include "filelist/document_list.h"

namespace inkveil {

// folder followed by a path separator, unless it already ends with one.
std::string WithTrailingSeparator(const std::string& folder);

// Adds the documents lying directly in folder, hidden and system files included, owner files
// ("~$...") excluded, sorted by name as Explorer lists them (NaturalLess).
void AddFolderFlat(DocumentList& list, const std::string& folder, bool docxSupported);

// Adds the documents of folder and of every folder below it: a folder's own documents first,
// then its subfolders, each one completely; names sorted as in the flat listing. Hidden entries are
// taken, system entries (files and folders) are not. A folder reached a second time, through a link
// that leads back into the tree or to a folder walked already, is not walked again.
void ScanFolder(DocumentList& list, const std::string& folder, bool docxSupported);

}  // namespace inkveil
