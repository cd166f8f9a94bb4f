// Writing a package's zip archive.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/package/deflate_splice.h"
#include "engine/package/quick_deflate.h"
#include "engine/package/zip_archive.h"

namespace inkveil::platform {
class ReplacementFile;
}

namespace inkveil::engine {

// One entry of the archive to write: either copied from the source archive as it is stored
// (its compressed bytes, never inflated) or given as new bytes, which are deflated.
struct OutputEntry {
    std::string Name;
    std::optional<std::size_t> SourceIndex;
    std::shared_ptr<const std::string> Bytes;
    // Or new bytes deflated already (a raw deflate stream), with their size and CRC-32.
    std::shared_ptr<const std::string> Deflated;
    std::uint64_t Size = 0;
    std::uint32_t Crc = 0;
    // New bytes that later packages are given too (a picture the application read once): their
    // stream is kept on the thread for them.
    bool Recurring = false;
};

// New bytes deflated as WriteZipArchive deflates those of a small part (by deflater, which has
// deflated the package's parts written before), as the stream an entry of deflated bytes takes
// (written as the same entry would be); nothing for bytes it stores as they are or deflates
// otherwise.
std::optional<SplicedStream> DeflateSmallPart(const std::string& bytes, QuickDeflater& deflater);

// Writes the entries, in their order, as a new archive into file. A copied entry keeps its
// stored bytes, time, attributes, extra fields and comment; new entries get the time of the
// save. Small new parts are deflated by deflater (see DeflateSmallPart). Throws EngineError.
void WriteZipArchive(platform::ReplacementFile& file, const ZipArchive& source,
                     const std::vector<OutputEntry>& entries, QuickDeflater& deflater);

}  // namespace inkveil::engine
