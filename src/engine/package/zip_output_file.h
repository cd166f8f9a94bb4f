// The file a new zip archive is written into, for the zip library. The library writes each
// entry's header, its data, then goes back to complete the header; on its own it would hand
// every one of these pieces to the system at once. Here they gather in one buffer of bounded
// size and reach the file in few large writes.
#pragma once

struct zip_source;
struct zip_error;

namespace inkveil::platform {
class ReplacementFile;
}

namespace inkveil::engine {

// A writable source for zip_open_from_source over the (empty) file, which must outlive it; the
// archive's bytes reach it when the archive is closed.
zip_source* NewZipOutputFile(platform::ReplacementFile& file, zip_error* error);

}  // namespace inkveil::engine
