#include "engine/text/measure_cache.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

namespace inkveil::engine {
namespace {

constexpr std::string_view kHeader = "inkveil font measures 2";
constexpr std::size_t kMaxEntries = 64;
constexpr off_t kMaxFileSize = 4 << 20;
// File times come from a clock that may lag the real time by a few ticks, and those of a
// network file system from another machine's clock: an input changed this close to the start of
// fontconfig's reading may have changed under it.
constexpr std::int64_t kChangeMarginNs = 200'000'000;

// The environment that fontconfig reads (its files, the language and desktop it matches for)
// and that decides which libraries are loaded.
constexpr const char* kEnvironment[] = {"FONTCONFIG_FILE",
                                        "FONTCONFIG_PATH",
                                        "FONTCONFIG_SYSROOT",
                                        "FC_LANG",
                                        "LC_ALL",
                                        "LC_CTYPE",
                                        "LANG",
                                        "HOME",
                                        "XDG_CONFIG_HOME",
                                        "XDG_DATA_HOME",
                                        "XDG_CACHE_HOME",
                                        "XDG_CURRENT_DESKTOP",
                                        "LD_LIBRARY_PATH",
                                        "LD_PRELOAD"};

std::int64_t Nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The state of a path as a text; its change time, when it exists, in *changed.
std::string PathState(const std::string& path, std::int64_t* changed = nullptr) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "absent" : "error " + std::to_string(errno);
    if (changed != nullptr)
        *changed = Nanoseconds(info.st_ctim);
    const char type = S_ISREG(info.st_mode) ? 'f' : S_ISDIR(info.st_mode) ? 'd' : 'o';
    return std::string(1, type) + ' ' + std::to_string(info.st_dev) + ' ' +
           std::to_string(info.st_ino) + ' ' + std::to_string(info.st_size) + ' ' +
           std::to_string(Nanoseconds(info.st_mtim)) + ' ' +
           std::to_string(Nanoseconds(info.st_ctim));
}

// The state of an input as it is now: "path:..." a file or folder, "env:..." a variable.
std::string CurrentState(const std::string& input) {
    if (input.starts_with("path:"))
        return PathState(input.substr(5));
    if (input.starts_with("env:")) {
        const char* value = std::getenv(input.c_str() + 4);
        return value == nullptr ? "unset" : std::string("=") + value;
    }
    return "unknown";
}

// FNV-1a, 64 bits: finds a file cut short or changed by other hands.
std::uint64_t Checksum(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// A field: control characters, DEL and '%' written as %XX, so that tabs and line ends part
// the fields and records.
std::string Escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> Unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        unsigned value = 0;
        if (i + 2 >= field.size())
            return std::nullopt;
        const auto [end, error] =
            std::from_chars(field.data() + i + 1, field.data() + i + 3, value, 16);
        if (error != std::errc() || end != field.data() + i + 3)
            return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

std::vector<std::string_view> Split(std::string_view line, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(separator, start);
        parts.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

template <typename T>
bool Parse(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::string Number(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : "nan";
}

bool IsOwnFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// Makes the folder, and its parent when that is missing too (the user's cache folder itself),
// each only inside a folder of this user's: a run under another user id (sudo keeps HOME) leaves
// nothing in the user's folders that the user could not replace. True when the folder is there
// and this user's.
bool MakeOwnFolder(const std::string& folder) {
    if (IsOwnFolder(folder))
        return true;
    const std::string parent = ParentOf(folder);
    if (parent.empty())
        return false;
    if (!IsOwnFolder(parent)) {
        const std::string grandparent = ParentOf(parent);
        if (grandparent.empty() || !IsOwnFolder(grandparent) || ::mkdir(parent.c_str(), 0700) != 0)
            return false;
    }
    return (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnFolder(folder);
}

}  // namespace

MeasureCache::MeasureCache(std::string file) : file_(std::move(file)) {}

std::string MeasureCache::DefaultFile() {
    // An XDG folder that is not absolute is to be ignored.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/')
        return std::string(cache) + "/inkveil/font-measures";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.cache/inkveil/font-measures";
    return {};
}

void MeasureCache::Load() {
    loaded_ = true;
    if (file_.empty())
        return;
    const int fd = ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    std::string bytes;
    // Only a plain file of this user that no one else can write.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && info.st_size <= kMaxFileSize) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        bytes.resize(done);
    }
    ::close(fd);

    // The last line: "end", tab, the checksum of everything before it.
    const std::size_t last = bytes.rfind("\nend\t");
    if (last == std::string::npos || bytes.empty() || bytes.back() != '\n')
        return;
    std::uint64_t checksum = 0;
    const std::string_view stored =
        std::string_view(bytes).substr(last + 5, bytes.size() - last - 6);
    const auto [end, error] =
        std::from_chars(stored.data(), stored.data() + stored.size(), checksum, 16);
    if (error != std::errc() || end != stored.data() + stored.size() ||
        checksum != Checksum(std::string_view(bytes).substr(0, last + 1)))
        return;

    States states;
    std::vector<std::pair<MeasureKey, Entry>> entries;
    const auto lines = Split(std::string_view(bytes).substr(0, last), '\n');
    if (lines.empty() || lines[0] != kHeader)
        return;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = Split(lines[i], '\t');
        if (fields[0] == "input" && fields.size() == 3) {
            auto input = Unescaped(fields[1]);
            auto state = Unescaped(fields[2]);
            if (!input || !state || CurrentState(*input) != *state)
                return;  // stale: fontconfig could answer otherwise now
            states.emplace_back(std::move(*input), std::move(*state));
        } else if (fields[0] == "measure" && fields.size() == 11) {
            auto text = Unescaped(fields[1]);
            auto family = Unescaped(fields[2]);
            auto file = Unescaped(fields[5]);
            auto faceState = Unescaped(fields[9]);
            auto program = Unescaped(fields[10]);
            Entry entry;
            if (!text || !family || !file || !faceState || !program ||
                (fields[3] != "0" && fields[3] != "1") || (fields[4] != "0" && fields[4] != "1") ||
                !Parse(fields[6], entry.Measure.FaceIndex) ||
                !Parse(fields[7], entry.Measure.Width) || !Parse(fields[8], entry.Measure.Height))
                return;
            entry.Measure.FaceFile = std::move(*file);
            entry.FaceState = std::move(*faceState);
            entry.Program = std::move(*program);
            entries.emplace_back(MeasureKey{std::move(*text), std::move(*family), fields[3] == "1",
                                            fields[4] == "1"},
                                 std::move(entry));
        } else {
            return;
        }
    }
    if (states.empty())
        return;
    states_ = std::move(states);
    entries_ = std::move(entries);
}

std::optional<KeptMeasure> MeasureCache::Find(const MeasureKey& key) {
    if (!loaded_)
        Load();
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&key](const auto& entry) {
        return entry.first == key && entry.second.Program == program_invocation_short_name;
    });
    if (found == entries_.end())
        return std::nullopt;
    const Entry& entry = found->second;
    if (!entry.Measure.FaceFile.empty() && PathState(entry.Measure.FaceFile) != entry.FaceState)
        return std::nullopt;  // the face file changed: its measures may have too
    return entry.Measure;
}

void MeasureCache::Keep(const MeasureKey& key, const KeptMeasure& measure,
                        const MeasureInputs& inputs) {
    if (!loaded_)
        Load();
    if (file_.empty() || !writable_)
        return;
    const std::int64_t since = inputs.ReadSinceNs - kChangeMarginNs;
    std::int64_t changed = 0;
    std::string faceState;
    if (!measure.FaceFile.empty()) {
        faceState = PathState(measure.FaceFile, &changed);
        if (changed >= since)
            return;
    }
    States states;
    std::set<std::string> paths(inputs.Paths.begin(), inputs.Paths.end());
    for (const std::string& path : paths) {
        changed = 0;
        states.emplace_back("path:" + path, PathState(path, &changed));
        if (changed >= since)
            return;
    }
    for (const char* name : kEnvironment)
        states.emplace_back(std::string("env:") + name, CurrentState(std::string("env:") + name));

    if (states != states_) {
        entries_.clear();  // measured under other inputs
        states_ = states;
    }
    std::erase_if(entries_, [&key](const auto& entry) {
        return entry.first == key && entry.second.Program == program_invocation_short_name;
    });
    if (entries_.size() >= kMaxEntries)
        entries_.erase(entries_.begin());
    entries_.emplace_back(key, Entry{measure, faceState, program_invocation_short_name});
    writable_ = Write(states_);
}

bool MeasureCache::Write(const States& states) const {
    std::string bytes;
    bytes += kHeader;
    bytes += '\n';
    for (const auto& [input, state] : states)
        bytes += "input\t" + Escaped(input) + '\t' + Escaped(state) + '\n';
    for (const auto& [key, entry] : entries_) {
        const auto& [text, family, bold, italic] = key;
        bytes += "measure\t" + Escaped(text) + '\t' + Escaped(family) + '\t' + (bold ? "1" : "0") +
                 '\t' + (italic ? "1" : "0") + '\t' + Escaped(entry.Measure.FaceFile) + '\t' +
                 std::to_string(entry.Measure.FaceIndex) + '\t' + Number(entry.Measure.Width) +
                 '\t' + Number(entry.Measure.Height) + '\t' + Escaped(entry.FaceState) + '\t' +
                 Escaped(entry.Program) + '\n';
    }
    char checksum[17];
    std::snprintf(checksum, sizeof checksum, "%016llx",
                  static_cast<unsigned long long>(Checksum(bytes)));
    bytes += std::string("end\t") + checksum + '\n';

    const std::string folder = ParentOf(file_);
    if (folder.empty() || !MakeOwnFolder(folder))
        return false;
    std::string temporary = file_ + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0)
        return false;
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        written = put > 0;
        done += written ? static_cast<std::size_t>(put) : 0;
    }
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), file_.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace inkveil::engine
