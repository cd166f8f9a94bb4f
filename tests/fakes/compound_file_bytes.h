// The bytes of a minimal OLE compound file, the container of legacy .doc files and of
// password-encrypted Office documents: for tests that need one of either kind.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace inkveil::testing {

// A compound file of three sectors: header, FAT, and a directory of the root and one stream.
inline void PutLittleEndian32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

inline std::string CompoundFile(const std::string& streamName) {
    std::string file(512 * 3, '\0');
    const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(signature), std::end(signature), file.begin());
    file[0x1A] = 3;
    file[0x1C] = static_cast<char>(0xFE);
    file[0x1D] = static_cast<char>(0xFF);
    file[0x1E] = 9;
    file[0x20] = 6;
    PutLittleEndian32(file, 0x2C, 1);  // one FAT sector
    PutLittleEndian32(file, 0x30, 1);  // directory in sector 1
    PutLittleEndian32(file, 0x38, 4096);
    PutLittleEndian32(file, 0x3C, 0xFFFFFFFE);
    PutLittleEndian32(file, 0x44, 0xFFFFFFFE);
    for (std::size_t i = 0; i < 109; ++i)
        PutLittleEndian32(file, 0x4C + i * 4, i == 0 ? 0 : 0xFFFFFFFF);
    for (std::size_t i = 0; i < 128; ++i)
        PutLittleEndian32(file, 512 + i * 4, 0xFFFFFFFF);
    PutLittleEndian32(file, 512, 0xFFFFFFFD);
    PutLittleEndian32(file, 516, 0xFFFFFFFE);
    const auto entry = [&](std::size_t at, const std::string& name, char type) {
        for (std::size_t i = 0; i < name.size(); ++i)
            file[at + i * 2] = name[i];
        file[at + 0x40] = static_cast<char>((name.size() + 1) * 2);
        file[at + 0x42] = type;
    };
    entry(1024, "Root Entry", 5);
    entry(1024 + 128, streamName, 2);
    return file;
}

}  // namespace inkveil::testing
