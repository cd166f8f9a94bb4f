#include "engine/text/measure_cache.h"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include "engine/text/kept_text.h"
#include "platform/kept_file.h"

namespace inkveil::engine {
namespace {

constexpr std::string_view kHeader = "inkveil font measures 3";
constexpr std::size_t kMaxEntries = 64;
constexpr std::size_t kMaxFileSize = 4 << 20;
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

std::string Number(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : "nan";
}

}  // namespace

MeasureCache::MeasureCache(std::string file) : file_(std::move(file)) {}

std::string MeasureCache::DefaultFile() {
    const std::string folder = platform::KeptFilesFolder();
    return folder.empty() ? std::string() : folder + "/font-measures";
}

void MeasureCache::Load() {
    loaded_ = true;
    if (file_.empty())
        return;
    const std::optional<std::string> bytes = platform::ReadKeptFile(file_, kMaxFileSize);
    if (!bytes)
        return;
    const std::optional<std::string_view> sealed = kept::Unsealed(*bytes);
    if (!sealed)
        return;

    States states;
    std::vector<std::pair<MeasureKey, Entry>> entries;
    const auto lines = kept::Split(sealed->substr(0, sealed->size() - 1), '\n');
    if (lines.empty() || lines[0] != kHeader)
        return;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = kept::Split(lines[i], '\t');
        if (fields[0] == "input" && fields.size() == 3) {
            auto input = kept::Unescaped(fields[1]);
            auto state = kept::Unescaped(fields[2]);
            if (!input || !state || CurrentState(*input) != *state)
                return;  // stale: fontconfig could answer otherwise now
            states.emplace_back(std::move(*input), std::move(*state));
        } else if (fields[0] == "measure" && fields.size() == 11) {
            auto text = kept::Unescaped(fields[1]);
            auto family = kept::Unescaped(fields[2]);
            auto file = kept::Unescaped(fields[5]);
            auto faceState = kept::Unescaped(fields[9]);
            auto program = kept::Unescaped(fields[10]);
            Entry entry;
            if (!text || !family || !file || !faceState || !program ||
                (fields[3] != "0" && fields[3] != "1") || (fields[4] != "0" && fields[4] != "1") ||
                !kept::Parse(fields[6], entry.Measure.FaceIndex) ||
                !kept::Parse(fields[7], entry.Measure.Width) ||
                !kept::Parse(fields[8], entry.Measure.Height))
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
        bytes += "input\t" + kept::Escaped(input) + '\t' + kept::Escaped(state) + '\n';
    for (const auto& [key, entry] : entries_) {
        const auto& [text, family, bold, italic] = key;
        bytes += "measure\t" + kept::Escaped(text) + '\t' + kept::Escaped(family) + '\t' +
                 (bold ? "1" : "0") + '\t' + (italic ? "1" : "0") + '\t' +
                 kept::Escaped(entry.Measure.FaceFile) + '\t' +
                 std::to_string(entry.Measure.FaceIndex) + '\t' + Number(entry.Measure.Width) +
                 '\t' + Number(entry.Measure.Height) + '\t' + kept::Escaped(entry.FaceState) +
                 '\t' + kept::Escaped(entry.Program) + '\n';
    }
    return platform::ReplaceKeptFile(file_, kept::Sealed(std::move(bytes)));
}

}  // namespace inkveil::engine
