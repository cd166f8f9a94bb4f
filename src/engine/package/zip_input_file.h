// The opened document as the zip library reads it: every byte comes from the file that was
// opened, never from its path opened again.
#pragma once

struct zip_source;
struct zip_error;

namespace inkveil::platform {
class DocumentFile;
}

namespace inkveil::engine {

// A seekable, readable source over the file, which must outlive it. Nullptr (with error set)
// when the source cannot be made.
zip_source* NewZipInputFile(const platform::DocumentFile& file, zip_error* error);

}  // namespace inkveil::engine
