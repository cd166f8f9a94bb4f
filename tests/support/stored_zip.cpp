/*
 * Builds a ZIP archive in memory with its entries uncompressed. Each entry's local header and
 * bytes go straight to the output while its central header collects in a second string, which is
 * appended at the end with the closing record.
 */
#include "stored_zip.h"

namespace inkveil::testing {

namespace {

// Appends the lowest bytes of value, low byte first: 0x04034b50 in 4 bytes becomes 50 4B 03 04.
void Put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

}  // namespace

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    // unsigned char matters: a signed 0x80 would flip the upper 24 bits as well.
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out, directory;
    for (const auto& entry : entries) {
        const std::string& name = entry.first;
        const std::string& bytes = entry.second;
        // Taken before the local header is written, so it points at that header. After an entry
        // "a" holding "hi" the next offset is 30 + 1 + 2 = 33.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = Crc32(bytes);
        const auto size = static_cast<std::uint32_t>(bytes.size());
        const auto header = [&](std::string& to, bool central) {
            Put(to, central ? 0x02014b50u : 0x04034b50u, 4);
            if (central)
                Put(to, 20, 2);
            Put(to, 20, 2);
            Put(to, 0, 2);  // flags
            Put(to, 0, 2);  // stored
            Put(to, 0, 4);  // time and date
            Put(to, crc, 4);
            Put(to, size, 4);
            // Compressed and uncompressed size are equal for stored data.
            Put(to, size, 4);
            Put(to, static_cast<std::uint32_t>(name.size()), 2);
            Put(to, 0, 2);
            if (central) {
                Put(to, 0, 2);
                Put(to, 0, 2);
                Put(to, 0, 2);
                Put(to, 0, 4);
                Put(to, offset, 4);
            }
            to += name;
        };
        header(out, false);
        out += bytes;
        header(directory, true);
    }
    const auto directoryAt = static_cast<std::uint32_t>(out.size());
    out += directory;
    Put(out, 0x06054b50u, 4);
    Put(out, 0, 4);
    Put(out, static_cast<std::uint32_t>(entries.size()), 2);
    Put(out, static_cast<std::uint32_t>(entries.size()), 2);
    Put(out, static_cast<std::uint32_t>(directory.size()), 4);
    Put(out, directoryAt, 4);
    Put(out, 0, 2);
    return out;
}

}  // namespace inkveil::testing
