#include "engine/text/kept_catalog.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/text/kept_text.h"
#include "platform/kept_file.h"
#include "platform/paths.h"

namespace inkveil::engine {
namespace {

constexpr std::string_view kHeader = "inkveil font catalog 1";
constexpr std::size_t kMaxFileSize = 64 << 20;
constexpr std::size_t kMaxFacesPerFile = 1024;

struct Entry {
    std::string State;
    std::vector<FaceFacts> Faces;
};
using Entries = std::map<std::string, Entry>;

// A path is kept only when it is UTF-8 without control characters: nothing in it can part a
// record, and it names the same file when read back.
bool IsPlainPath(std::string_view path) {
    if (path.empty())
        return false;
    for (std::size_t i = 0; i < path.size();) {
        const auto lead = static_cast<unsigned char>(path[i]);
        if (lead < 0x20 || lead == 0x7F)
            return false;
        std::size_t length = 1;
        char32_t c = lead;
        char32_t minimum = 0;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07, minimum = 0x10000;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3, c = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2, c = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0x80) {
            return false;
        }
        if (i + length > path.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(path[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// A state as the platform gives it: digits and spaces.
bool IsPlainState(std::string_view state) {
    return !state.empty() && state.find_first_not_of("0123456789 ") == std::string_view::npos;
}

// The characters as hexadecimal numbers parted by commas, by twos: the distance of a range's
// first character from the end of the range before it (from 0 for the first), and its length
// less one.
std::string RangesText(const std::vector<std::pair<char32_t, char32_t>>& ranges) {
    std::string out;
    char32_t next = 0;
    char buffer[16];
    for (const auto& [first, last] : ranges) {
        for (const char32_t value : {first - next, last - first}) {
            if (!out.empty())
                out += ',';
            const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
            out.append(buffer, end);
        }
        next = last + 1;
    }
    return out;
}

// Read by hand: the numbers are short, and a kept file of the fonts of a Chinese system holds
// hundreds of thousands of them.
bool ParseRanges(std::string_view text, std::vector<std::pair<char32_t, char32_t>>& ranges) {
    if (text.empty())
        return true;
    ranges.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ',') / 2 + 1));
    std::uint32_t numbers[2] = {0, 0};
    std::size_t which = 0;
    std::size_t digits = 0;
    std::uint32_t next = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ',';
        if (c == ',') {
            if (digits == 0)
                return false;
            digits = 0;
            if (which == 0) {
                which = 1;
                continue;
            }
            which = 0;
            const std::uint32_t first = next + numbers[0];
            const std::uint32_t last = first + numbers[1];
            if (last > 0x10FFFF)
                return false;
            ranges.emplace_back(first, last);
            next = last + 1;
            numbers[0] = numbers[1] = 0;
            continue;
        }
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else
            return false;
        if (++digits > 6)  // beyond U+10FFFF whatever it adds up to
            return false;
        numbers[which] = numbers[which] * 16 + digit;
    }
    return which == 0;
}

bool ParseFlag(std::string_view text, bool& flag) {
    if (text != "0" && text != "1")
        return false;
    flag = text == "1";
    return true;
}

// The entries of the kept file; none when anything in it is in doubt.
Entries Load(const std::string& keptFile) {
    const std::optional<std::string> bytes = platform::ReadKeptFile(keptFile, kMaxFileSize);
    if (!bytes)
        return {};
    const std::optional<std::string_view> sealed = kept::Unsealed(*bytes);
    if (!sealed)
        return {};
    const auto lines = kept::Split(sealed->substr(0, sealed->size() - 1), '\n');
    if (lines.empty() || lines[0] != kHeader)
        return {};
    Entries entries;
    for (std::size_t i = 1; i < lines.size();) {
        // file, path, state, number of faces; then a line per face: face, index, bold, italic,
        // characters, the family names.
        const auto fields = kept::Split(lines[i++], '\t');
        std::size_t count = 0;
        if (fields.size() != 4 || fields[0] != "file" || !IsPlainPath(fields[1]) ||
            !IsPlainState(fields[2]) || !kept::Parse(fields[3], count) ||
            count > kMaxFacesPerFile || count > lines.size() - i)
            return {};
        Entry entry;
        entry.State = fields[2];
        for (std::size_t k = 0; k < count; ++k) {
            const auto face = kept::Split(lines[i++], '\t');
            FaceFacts facts;
            if (face.size() < 5 || face[0] != "face" || !kept::Parse(face[1], facts.Index) ||
                facts.Index < 0 || !ParseFlag(face[2], facts.Bold) ||
                !ParseFlag(face[3], facts.Italic) || !ParseRanges(face[4], facts.Characters))
                return {};
            for (std::size_t n = 5; n < face.size(); ++n) {
                auto family = kept::Unescaped(face[n]);
                if (!family)
                    return {};
                facts.Families.push_back(std::move(*family));
            }
            entry.Faces.push_back(std::move(facts));
        }
        if (!entries.emplace(std::string(fields[1]), std::move(entry)).second)
            return {};  // a path twice
    }
    return entries;
}

std::string Text(const std::vector<FontFileFaces>& files,
                 const std::vector<std::pair<std::size_t, std::string>>& keep) {
    std::string bytes;
    bytes += kHeader;
    bytes += '\n';
    std::set<std::string_view> written;
    for (const auto& [index, state] : keep) {
        const FontFileFaces& file = files[index];
        if (!written.insert(file.File).second)
            continue;
        bytes +=
            "file\t" + file.File + '\t' + state + '\t' + std::to_string(file.Faces.size()) + '\n';
        for (const FaceFacts& face : file.Faces) {
            bytes += "face\t" + std::to_string(face.Index) + '\t' + (face.Bold ? '1' : '0') + '\t' +
                     (face.Italic ? '1' : '0') + '\t' + RangesText(face.Characters);
            for (const std::string& family : face.Families)
                bytes += '\t' + kept::Escaped(family);
            bytes += '\n';
        }
    }
    return kept::Sealed(std::move(bytes));
}

// Reads the faces of the files at those places, on several threads (each with a FreeType of its
// own) when there are several: a first run over the fonts of a Chinese system reads hundreds of
// files, some of them large collections. The faces are the same as read one after the other.
void ReadFiles(FT_Library library, std::vector<FontFileFaces>& files,
               const std::vector<std::size_t>& toRead) {
    const std::size_t threads =
        std::min<std::size_t>({toRead.size(), std::thread::hardware_concurrency(), 8});
    std::atomic<std::size_t> next{0};
    std::mutex failure;
    std::exception_ptr failed;  // the first exception of a thread, passed on as one would be
    const auto work = [&](FT_Library own) {
        try {
            for (std::size_t i = next++; i < toRead.size(); i = next++)
                files[toRead[i]].Faces = ReadFaceFacts(own, files[toRead[i]].File);
        } catch (...) {
            const std::lock_guard lock(failure);
            if (!failed)
                failed = std::current_exception();
            next = toRead.size();
        }
    };
    std::vector<std::thread> workers;
    if (threads >= 2) {
        try {
            for (std::size_t t = 0; t + 1 < threads; ++t) {
                workers.emplace_back([&work] {
                    FT_Library own = nullptr;
                    if (FT_Init_FreeType(&own) != 0)
                        return;  // the others read its share
                    work(own);
                    FT_Done_FreeType(own);
                });
            }
        } catch (const std::system_error&) {
            // No more threads: those started and this one read them all.
        }
    }
    work(library);
    for (std::thread& worker : workers)
        worker.join();
    if (failed)
        std::rethrow_exception(failed);
}

}  // namespace

CatalogFiles ReadCatalogFiles(FT_Library library, const std::vector<std::string>& files,
                              const std::string& keptFile, const FileStateFunction& stateOf) {
    Entries kept = keptFile.empty() ? Entries{} : Load(keptFile);
    CatalogFiles catalog;
    // The state of each file before it is read (or its faces taken from the kept file).
    std::vector<std::optional<std::string>> states;
    std::vector<std::size_t> toRead;
    for (const std::string& file : files) {
        states.push_back(stateOf(file));
        const std::optional<std::string>& state = states.back();
        const auto known = kept.find(file);
        if (state && known != kept.end() && known->second.State == *state) {
            catalog.Files.push_back({file, std::move(known->second.Faces)});
            kept.erase(known);  // a file listed twice is read the second time
        } else {
            catalog.Files.push_back({file, {}});
            toRead.push_back(catalog.Files.size() - 1);
        }
    }
    if (library != nullptr)
        ReadFiles(library, catalog.Files, toRead);
    catalog.FilesRead = toRead.size();

    // What the kept file is to hold: the files taken from it, and those read that did not change
    // while they were read.
    std::vector<bool> fresh(files.size(), true);
    bool changed = false;
    for (const std::size_t index : toRead) {
        const std::string& file = files[index];
        const std::optional<std::string>& state = states[index];
        fresh[index] = library != nullptr && state && IsPlainPath(file) && IsPlainState(*state) &&
                       stateOf(file) == state;
        changed = changed || fresh[index];
    }
    // Rewritten when a file was read, or an entry was left (stale, or of a file not listed).
    if (!keptFile.empty() && (changed || !kept.empty())) {
        std::vector<std::pair<std::size_t, std::string>> keep;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (fresh[i])
                keep.emplace_back(i, *states[i]);
        }
        catalog.KeptFileWritten = platform::ReplaceKeptFile(keptFile, Text(catalog.Files, keep));
    }
    return catalog;
}

std::string DefaultCatalogFile() {
    const std::string folder = platform::KeptFilesFolder();
    return folder.empty() ? std::string() : folder + platform::kPathSeparator + "font-catalog";
}

}  // namespace inkveil::engine
