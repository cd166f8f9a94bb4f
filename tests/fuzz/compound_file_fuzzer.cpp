// The directory of an OLE compound file, read from a file on disk: whatever the bytes, the
// reader ends, gives nothing or names, and reads each sector of a chain at most once (so no
// more names than the file has room for).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/package/compound_file.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const inkveil::testing::ScratchFolder scratch("fuzz-cfb");
    static const std::string path = scratch.Path("input.cfb");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const auto names = inkveil::engine::CompoundFileEntryNames(path);
    // Four directory entries fit in the smallest sector; every sector is read at most once.
    if (names && names->size() > size / 128 + 1) {
        std::fprintf(stderr, "compound_file_fuzzer: %zu names from %zu bytes\n", names->size(),
                     size);
        std::abort();
    }
    return 0;
}
