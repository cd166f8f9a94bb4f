/*
 * Walks an OLE compound file from its header to its directory and collects the entries' names,
 * fetching one sector at a time through a callback so that the file is never held whole. The order
 * is fixed: the header gives the sector size, the header and the DIFAT sectors give the list of
 * FAT sectors, and NextSector needs that list to follow the directory's chain. A failed read or a
 * sector met twice in a chain gives nothing, not a partial list.
 */
#include "engine/package/compound_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "platform/utf8.h"

namespace inkveil::engine {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFAu;
constexpr std::size_t kHeaderDifatEntries = 109;

// The casts to unsigned char keep bytes from 0x80 up from being sign-extended over the higher
// ones: FE FF FF FF gives 0xFFFFFFFE, kEndOfChain. The caller makes sure that at + 3 lies within
// b.
std::uint32_t Le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t Le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

class SectorReader {
  public:
    SectorReader(const CompoundFileReader& read, std::size_t sectorSize)
        : read_(read), size_(sectorSize) {}
    // The header takes the place of one sector, hence the + 1: with 512-byte sectors, sector 2
    // starts at byte 1536. The number is widened before the product, which can exceed 32 bits. A
    // short read counts as a failure.
    bool Read(std::uint32_t sector, std::string& out) {
        out.assign(size_, '\0');
        return read_((static_cast<std::uint64_t>(sector) + 1) * size_, out.data(), size_) == size_;
    }
    std::size_t Size() const { return size_; }

  private:
    const CompoundFileReader& read_;
    std::size_t size_;
};

// The FAT entry of a sector, reading the FAT sector that holds it.
std::optional<std::uint32_t> NextSector(SectorReader& reader,
                                        const std::vector<std::uint32_t>& fatSectors,
                                        std::uint32_t sector) {
    // An entry is four bytes, so a 512-byte sector holds 128 of them: the entry of sector 300 is
    // in the FAT sector at index 2, at byte 44 * 4 = 176.
    const std::size_t perSector = reader.Size() / 4;
    const std::size_t fatIndex = sector / perSector;
    if (fatIndex >= fatSectors.size())
        return std::nullopt;
    std::string block;
    if (!reader.Read(fatSectors[fatIndex], block))
        return std::nullopt;
    return Le32(block, (sector % perSector) * 4);
}

}  // namespace

std::optional<std::vector<std::string>> CompoundFileEntryNames(const std::string& path) {
    std::ifstream in(platform::PathFromUtf8(path), std::ios::binary | std::ios::ate);
    // Opened at its end, the stream tells the file's size. A failed open tells -1, taken as 0; the
    // header read then comes up short and the result is nothing.
    const auto fileSize = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
    return CompoundFileEntryNames(
        fileSize, [&](std::uint64_t offset, char* data, std::size_t size) -> std::size_t {
            // A read that ran past the end leaves the stream failed, and seekg would then not move
            // it.
            in.clear();
            in.seekg(static_cast<std::streamoff>(offset));
            in.read(data, static_cast<std::streamsize>(size));
            return static_cast<std::size_t>(in.gcount());
        });
}

std::optional<std::vector<std::string>> CompoundFileEntryNames(std::uint64_t fileSize,
                                                               const CompoundFileReader& read) {
    std::string header(512, '\0');
    if (read(0, header.data(), header.size()) != header.size())
        return std::nullopt;
    const unsigned shift = Le16(header, 0x1E);
    if (shift != 9 && shift != 12)
        return std::nullopt;
    SectorReader reader(read, std::size_t{1} << shift);
    // Every chain is followed through sectors the file holds, each at most once: a chain that
    // comes back to a sector (a cyclic FAT) or leaves the file is damage, not more data.
    const std::uint64_t sectorCount = fileSize / reader.Size();
    // The count includes the header's place, so the highest number let through can lie just past
    // the end; its read then comes up short and fails.
    std::vector<bool> seenDifat(sectorCount), seenDirectory(sectorCount);
    const auto firstVisit = [&](std::vector<bool>& seen, std::uint32_t sector) {
        if (sector >= sectorCount || seen[sector])
            return false;
        seen[sector] = true;
        return true;
    };

    std::vector<std::uint32_t> fatSectors;
    const std::uint32_t fatCount = Le32(header, 0x2C);
    if (fatCount > sectorCount)
        return std::nullopt;
    for (std::size_t i = 0; i < kHeaderDifatEntries && fatSectors.size() < fatCount; ++i) {
        fatSectors.push_back(Le32(header, 0x4C + i * 4));
    }
    std::uint32_t difat = Le32(header, 0x44);
    std::string block;
    // Entries beyond the header's 109 come from chained sectors that end with the number of the
    // next: 127 entries and a link in 512 bytes. When the chain ends early the list stays short,
    // and NextSector fails only if it needs an entry that is absent.
    while (fatSectors.size() < fatCount && difat <= kMaxRegularSector) {
        if (!firstVisit(seenDifat, difat) || !reader.Read(difat, block))
            return std::nullopt;
        const std::size_t perSector = reader.Size() / 4 - 1;
        for (std::size_t i = 0; i < perSector && fatSectors.size() < fatCount; ++i) {
            fatSectors.push_back(Le32(block, i * 4));
        }
        difat = Le32(block, perSector * 4);
    }

    std::vector<std::string> names;
    std::uint32_t sector = Le32(header, 0x30);
    while (sector != kEndOfChain) {
        if (sector > kMaxRegularSector || !firstVisit(seenDirectory, sector))
            return std::nullopt;
        if (!reader.Read(sector, block))
            return std::nullopt;
        for (std::size_t entry = 0; entry + 128 <= block.size(); entry += 128) {
            // The length is in bytes and counts the closing zero: a four-letter name has 10. At
            // most 64 bytes fit before the length field itself; entries with a length outside 2 to
            // 64 are skipped.
            const std::size_t nameBytes = Le16(block, entry + 0x40);
            if (nameBytes < 2 || nameBytes > 64)
                continue;
            std::string name;
            for (std::size_t i = 0; i + 1 < nameBytes; i += 2) {
                const std::uint16_t unit = Le16(block, entry + i);
                if (unit == 0)
                    break;
                name.push_back(unit < 128 ? static_cast<char>(unit) : '?');
            }
            names.push_back(name);
        }
        const auto next = NextSector(reader, fatSectors, sector);
        if (!next)
            return std::nullopt;
        sector = *next;
    }
    return names;
}

}  // namespace inkveil::engine
