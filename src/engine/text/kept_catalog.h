// The faces of the installed font files kept in a file between runs, so that a run reads only
// the font files that are new or changed since the run before (on Windows, where the catalog of
// the installed fonts chooses the faces).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/text/face_catalog.h"

namespace inkveil::engine {

// The state of a font file as a text (see platform::FileState); nothing when it is no file.
using FileStateFunction = std::function<std::optional<std::string>(const std::string& file)>;

struct CatalogFiles {
    std::vector<FontFileFaces> Files;  // in the order asked for
    std::size_t FilesRead = 0;         // opened with FreeType, not taken from the kept file
    bool KeptFileWritten = false;
};

// The faces of every file of files, in that order, as ReadFaceFacts gives them: those of a file
// whose state is the one the kept file holds for its path are taken from there, every other
// file is read. The kept file is then rewritten when what it should hold changed: entries of
// files read (while their state stayed the same during the reading), none for files no longer
// asked for. The kept file holds a format line and a checksum; when anything in it is in doubt
// (missing, another format, a bad checksum, a line that does not parse, a path that is not
// plain UTF-8 without control characters) it is not used at all and every file is read. A path
// of that kind is never kept (read in every run). When the kept file cannot be written, the
// faces are the same. keptFile empty: nothing is kept. stateOf is asked once for every file, and
// once more after a file was read.
CatalogFiles ReadCatalogFiles(FT_Library library, const std::vector<std::string>& files,
                              const std::string& keptFile, const FileStateFunction& stateOf);

// The kept file of the installed fonts' catalog: font-catalog in platform::KeptFilesFolder();
// empty when that folder is not known.
std::string DefaultCatalogFile();

}  // namespace inkveil::engine
