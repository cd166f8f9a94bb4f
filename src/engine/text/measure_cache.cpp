/*
 * Keeps text measures and fontconfig's choices of faces in a file between runs, and answers from
 * them while the inputs fontconfig read are unchanged. Load compares the state of each recorded
 * path and variable with the present one before it takes anything over. Find answers for a text
 * measured before, Choose for a new text whose characters settle the face. Keep stores a fresh
 * result with the inputs behind it and drops what was held under other inputs, while KeepChosen
 * adds a measure made with a face from Choose under the states already held. Both rewrite the file
 * through Write.
 */
#include "engine/text/measure_cache.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Load compares the first line with this text, so the text has to change together with the layout
// of the records: a file that starts otherwise is not used.
constexpr std::string_view kHeader = "inkveil font measures 6";
constexpr std::size_t kMaxEntries = 64;
// A choice holds a face's characters (some 2,000 ranges for a Chinese face): a few of them.
constexpr std::size_t kMaxChoices = 8;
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

// One number, so that file times compare directly with ReadSinceNs: 2 s and 5 ns give
// 2,000,000,005.
std::int64_t Nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The state of a path as a text; its change time, when it exists, in *changed.
std::string PathState(const std::string& path, std::int64_t* changed = nullptr) {
    struct stat info {};
    // A missing path has a state like any other: when a configuration file appears later, "absent"
    // no longer matches and the kept file is stale. *changed is left as it was here, so a caller
    // that reads it sets it to 0 first.
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "absent" : "error " + std::to_string(errno);
    if (changed != nullptr)
        *changed = Nanoseconds(info.st_ctim);
    // "TYPE DEVICE INODE SIZE MTIME CTIME", written into one buffer (a hundred inputs a run).
    char buffer[128];
    char* end = buffer;
    *end++ = S_ISREG(info.st_mode) ? 'f' : S_ISDIR(info.st_mode) ? 'd' : 'o';
    for (const std::int64_t value :
         {static_cast<std::int64_t>(info.st_dev), static_cast<std::int64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size), Nanoseconds(info.st_mtim),
          Nanoseconds(info.st_ctim)}) {
        *end++ = ' ';
        // Five numbers of at most 20 characters, each after a space, and the type letter come to
        // 106 bytes, so the 128 are enough.
        end = std::to_chars(end, buffer + sizeof buffer, value).ptr;
    }
    return std::string(buffer, end);
}

// The state of an input as it is now: "path:..." a file or folder, "env:..." a variable.
std::string CurrentState(const std::string& input) {
    if (input.starts_with("path:"))
        return PathState(input.substr(5));
    if (input.starts_with("env:")) {
        const char* value = std::getenv(input.c_str() + 4);
        // The '=' tells a variable set to nothing ("=") from one that is not set, and the value
        // "unset" ("=unset") from the word for no value.
        return value == nullptr ? "unset" : std::string("=") + value;
    }
    return "unknown";
}

std::string Number(double value) {
    char buffer[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same double, so
    // a kept width equals the measured one exactly.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : "nan";
}

// Ranges as "first-last" or "first" in hexadecimal (lower case), parted by commas.
std::string RangesField(const CharacterRanges& ranges) {
    // U+0041 to U+005A and U+0061 become "41-5a,61". The text is sized for the longest case first
    // and cut to what was written at the end.
    std::string out(ranges.size() * 14, '\0');  // two numbers of six digits, '-' and ','
    char* const start = out.data();
    char* end = start;
    const auto hex = [&end](std::uint32_t value) {
        end = std::to_chars(end, end + 6, value, 16).ptr;
    };
    for (const auto& [first, last] : ranges) {
        if (end != start)
            *end++ = ',';
        hex(first);
        if (last != first) {
            *end++ = '-';
            hex(last);
        }
    }
    out.resize(static_cast<std::size_t>(end - start));
    return out;
}

// Nothing unless every range is well-formed, ascending and apart from the one before.
std::optional<CharacterRanges> ParseRanges(std::string_view field) {
    CharacterRanges ranges;
    std::size_t i = 0;
    // A hexadecimal number of one to six digits at i, up to U+10FFFF.
    const auto number = [&field, &i](std::uint32_t& value) {
        value = 0;
        const std::size_t start = i;
        // The loop takes a seventh digit so that the test after it can refuse the number: for
        // "1234567" i - start ends at 7. Seven digits still fit into 32 bits.
        for (; i < field.size() && i - start <= 6; ++i) {
            const char c = field[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            if (digit < 0)
                break;
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
        return i > start && i - start <= 6 && value <= 0x10FFFF;
    };
    while (i < field.size()) {
        // After the first range a comma is required, and a number after the comma: "41," fails. An
        // empty field gives an empty list, which is valid.
        if (!ranges.empty() && field[i++] != ',')
            return std::nullopt;
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        if (!number(first))
            return std::nullopt;
        last = first;
        if (i < field.size() && field[i] == '-' && (++i, !number(last)))
            return std::nullopt;
        // Touching ranges are refused as well: after "41-5a" a range from 5b fails, since 5b is
        // not above 5a + 1. The binary search of InRanges relies on this order.
        if (last < first ||
            (!ranges.empty() && first <= static_cast<std::uint32_t>(ranges.back().second) + 1))
            return std::nullopt;
        ranges.emplace_back(static_cast<char32_t>(first), static_cast<char32_t>(last));
    }
    return ranges;
}

bool InRanges(const CharacterRanges& ranges, char32_t c) {
    // The first range that ends at or after c is the one candidate: for 5b in "41-5a,61-7a" that
    // is 61-7a, which starts too late, so the answer is false.
    const auto range = std::lower_bound(
        ranges.begin(), ranges.end(), c,
        [](const std::pair<char32_t, char32_t>& r, char32_t value) { return r.second < value; });
    return range != ranges.end() && range->first <= c;
}

// Whether the file holds the word "charset" (a folder holds nothing: fontconfig lists its files
// too); nothing when it cannot be read. buffer: kept from file to file (some fifty small ones).
std::optional<bool> MentionsCharset(const std::string& path, std::vector<char>& buffer) {
    constexpr std::string_view kWord = "charset";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    buffer.resize(65536);
    std::size_t kept = 0;  // the end of the bytes before, in case the word spans two reads
    bool found = false;
    ssize_t got = 0;
    while (!found && (got = ::read(fd, buffer.data() + kept, buffer.size() - kept)) > 0) {
        const std::string_view bytes(buffer.data(), kept + static_cast<std::size_t>(got));
        found = bytes.find(kWord) != std::string_view::npos;
        // At most six bytes, one fewer than the word has, move to the front of the buffer: when
        // one read ends in "char" and the next begins with "set", the two are searched as one
        // text.
        kept = std::min(bytes.size(), kWord.size() - 1);
        std::copy(bytes.end() - static_cast<std::ptrdiff_t>(kept), bytes.end(), buffer.data());
    }
    // A folder can be opened for reading, but read then fails with EISDIR. errno is looked at
    // before close, which may change it.
    const bool folder = got < 0 && errno == EISDIR;
    ::close(fd);
    if (got < 0 && !folder)
        return std::nullopt;
    return found;
}

}  // namespace

// Nothing is read yet: the file is loaded by the first call that needs it.
MeasureCache::MeasureCache(std::string file) : file_(std::move(file)) {}

// An empty name switches the keeping off: Load returns with the cache empty, and Keep and
// KeepChosen return before they store or write anything.
std::string MeasureCache::DefaultFile() {
    const std::string folder = platform::KeptFilesFolder();
    return folder.empty() ? std::string() : folder + "/font-measures";
}

void MeasureCache::Load() {
    // Set before anything can fail, so that a missing or stale file is tried once and not again at
    // every query.
    loaded_ = true;
    if (file_.empty())
        return;
    const std::optional<std::string> bytes = platform::ReadKeptFile(file_, kMaxFileSize);
    if (!bytes)
        return;
    const std::optional<std::string_view> sealed = kept::Unsealed(*bytes);
    if (!sealed)
        return;

    // The records are gathered in locals and moved to the members at the very end, so a return
    // from the middle leaves no half of a file in the cache.
    States states;
    std::vector<std::pair<MeasureKey, Entry>> entries;
    std::vector<Choice> choices;
    std::vector<std::string> configuration;
    Rules rules = Rules::Unknown;
    // The last line end is cut off first; otherwise Split would give an empty record at the end,
    // and the final else would refuse the file.
    const auto lines = kept::Split(sealed->substr(0, sealed->size() - 1), '\n');
    if (lines.empty() || lines[0] != kHeader)
        return;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = kept::Split(lines[i], '\t');
        // Write puts the inputs before the other records, so one that changed ends the loading
        // before any measure or choice is parsed.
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
            // A flag has to be exactly "0" or "1" and a number has to use up its field. One bad
            // field gives up the whole file, not this record alone.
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
        } else if (fields[0] == "configuration" && fields.size() == 2) {
            auto path = kept::Unescaped(fields[1]);
            if (!path)
                return;
            configuration.push_back(std::move(*path));
        } else if (fields[0] == "character-rules" && fields.size() == 2 &&
                   (fields[1] == "none" || fields[1] == "some")) {
            rules = fields[1] == "none" ? Rules::None : Rules::Some;
        } else if (fields[0] == "choice" && fields.size() == 11) {
            auto family = kept::Unescaped(fields[1]);
            auto program = kept::Unescaped(fields[4]);
            auto file = kept::Unescaped(fields[6]);
            auto faceState = kept::Unescaped(fields[8]);
            Choice choice;
            if (!family || !program || !file || !faceState ||
                (fields[2] != "0" && fields[2] != "1") || (fields[3] != "0" && fields[3] != "1") ||
                (fields[5] != "0" && fields[5] != "1") ||
                !kept::Parse(fields[7], choice.Face.FaceIndex))
                return;
            choice.Family = std::move(*family);
            choice.Bold = fields[2] == "1";
            choice.Italic = fields[3] == "1";
            choice.Program = std::move(*program);
            choice.Face.First = fields[5] == "1";
            choice.Face.FaceFile = std::move(*file);
            choice.FaceState = std::move(*faceState);
            // The ranges stay text here: Choose parses them when family, style and program match,
            // so a long list costs nothing until then, and a malformed one spoils this choice
            // alone.
            choice.CoversField = fields[9];
            choice.OthersField = fields[10];
            choices.push_back(std::move(choice));
        } else {
            return;
        }
    }
    // Without inputs there would be nothing to show that the measures have gone stale.
    if (states.empty())
        return;
    states_ = std::move(states);
    entries_ = std::move(entries);
    choices_ = std::move(choices);
    configuration_ = std::move(configuration);
    rules_ = rules;
}

MeasureCache::Rules MeasureCache::CharacterRules() {
    // Found out once and then remembered; the next Write stores the result, so that later runs
    // need not search the files again.
    if (rules_ == Rules::Unknown) {
        // Read only now, when a choice would be taken: the files are as fontconfig read them
        // (their states were found unchanged).
        rules_ = configuration_.empty() ? Rules::Some : Rules::None;
        std::vector<char> buffer;
        for (const std::string& path : configuration_) {
            // A file that cannot be read counts as one with character rules, as does an empty list
            // of files above: Choose then gives no answer instead of one that such a rule might
            // contradict.
            if (MentionsCharset(path, buffer).value_or(true)) {
                rules_ = Rules::Some;
                break;
            }
        }
    }
    return rules_;
}

std::optional<KeptMeasure> MeasureCache::Find(const MeasureKey& key) {
    if (!loaded_)
        Load();
    // The program's name belongs to the match because fontconfig's rules can test it: two programs
    // may get different faces for the same text.
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&key](const auto& entry) {
        return entry.first == key && entry.second.Program == program_invocation_short_name;
    });
    if (found == entries_.end())
        return std::nullopt;
    const Entry& entry = found->second;
    // A measure without a face file is returned as it is, there being no state to compare.
    if (!entry.Measure.FaceFile.empty() && PathState(entry.Measure.FaceFile) != entry.FaceState)
        return std::nullopt;  // the face file changed: its measures may have too
    return entry.Measure;
}

// Names the face for a text without asking fontconfig, when a kept choice settles it: the face
// must cover the characters and either be the first one or be needed for a character outside its
// Others. The result is nothing when no choice decides, when the configuration may hold character
// rules, or when the face file has changed.
std::optional<KeptChoice> MeasureCache::Choose(const std::u32string& text,
                                               const std::string& family, bool bold, bool italic) {
    if (!loaded_)
        Load();
    std::vector<char32_t> characters;
    for (const char32_t c : text) {
        // Spaces and control characters have no say in the choice. Sorting and removing repeats
        // then leaves each character once: "noon on" becomes n and o.
        if (c > ' ')
            characters.push_back(c);
    }
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    // Each rule gives fontconfig's own answer where it decides: which one decides is no matter.
    for (auto choice = choices_.rbegin(); choice != choices_.rend(); ++choice) {
        if (choice->Family != family || choice->Bold != bold || choice->Italic != italic ||
            choice->Program != program_invocation_short_name)
            continue;
        // Parsed at the first match and remembered either way: Damaged makes later texts pass this
        // choice over without parsing it again.
        if (!choice->Read) {
            choice->Read = true;
            auto covers = ParseRanges(choice->CoversField);
            auto others = ParseRanges(choice->OthersField);
            choice->Damaged = !covers || !others;
            if (!choice->Damaged) {
                choice->Face.Covers = std::move(*covers);
                choice->Face.Others = std::move(*others);
            }
        }
        if (choice->Damaged)
            continue;
        const KeptChoice& face = choice->Face;
        const bool covered = std::all_of(characters.begin(), characters.end(),
                                         [&face](char32_t c) { return InRanges(face.Covers, c); });
        const bool decided =
            face.First || std::any_of(characters.begin(), characters.end(),
                                      [&face](char32_t c) { return !InRanges(face.Others, c); });
        if (!covered || !decided)
            continue;
        // Asked after a choice fits, because the first call may have to read the configuration
        // files.
        if (CharacterRules() != Rules::None)
            return std::nullopt;
        if (PathState(face.FaceFile) != choice->FaceState)
            return std::nullopt;  // the face file changed: fontconfig may read it otherwise
        return face;
    }
    return std::nullopt;
}

// Looks up the first face by family, style and program, without a text. The two ranges of the
// answer are left empty, so it cannot be used to test characters; Choose is there for that.
std::optional<KeptChoice> MeasureCache::FirstChoice(const std::string& family, bool bold,
                                                    bool italic) {
    if (!loaded_)
        Load();
    for (const Choice& choice : choices_) {
        if (choice.Face.First && choice.Family == family && choice.Bold == bold &&
            choice.Italic == italic && choice.Program == program_invocation_short_name)
            return KeptChoice{choice.Face.FaceFile, choice.Face.FaceIndex, true, {}, {}};
    }
    return std::nullopt;
}

bool MeasureCache::HasChoice(const std::string& family, bool bold, bool italic) {
    if (!loaded_)
        Load();
    return std::any_of(choices_.begin(), choices_.end(), [&](const Choice& choice) {
        return choice.Family == family && choice.Bold == bold && choice.Italic == italic &&
               choice.Program == program_invocation_short_name;
    });
}

void MeasureCache::AddEntry(const MeasureKey& key, const KeptMeasure& measure,
                            std::string faceState) {
    // The old measure for the key goes first, so that replacing one in a full list pushes out no
    // other entry.
    std::erase_if(entries_, [&key](const auto& entry) {
        return entry.first == key && entry.second.Program == program_invocation_short_name;
    });
    if (entries_.size() >= kMaxEntries)
        entries_.erase(entries_.begin());
    // New entries go to the end, so the front holds the oldest: with 64 entries a new key drops
    // the first, and the list stays at 64.
    entries_.emplace_back(key, Entry{measure, std::move(faceState), program_invocation_short_name});
}

void MeasureCache::AddChoice(Choice choice) {
    // One first face per family and style, and each stand-in once.
    std::erase_if(choices_, [&choice](const Choice& other) {
        return other.Family == choice.Family && other.Bold == choice.Bold &&
               other.Italic == choice.Italic && other.Program == choice.Program &&
               other.Face.First == choice.Face.First &&
               (choice.Face.First || (other.Face.FaceFile == choice.Face.FaceFile &&
                                      other.Face.FaceIndex == choice.Face.FaceIndex));
    });
    if (choices_.size() >= kMaxChoices)
        choices_.erase(choices_.begin());
    choices_.push_back(std::move(choice));
}

// For a measure made with a face that Choose returned. fontconfig was not asked, so there are no
// new inputs, and the states already held are written again. It does not load by itself: without
// states from an earlier Load or Keep it does nothing.
void MeasureCache::KeepChosen(const MeasureKey& key, const KeptMeasure& measure,
                              const KeptChoice& choice) {
    if (file_.empty() || !writable_ || states_.empty())
        return;
    const auto kept = std::find_if(choices_.begin(), choices_.end(), [&choice](const Choice& c) {
        return c.Face.FaceFile == choice.FaceFile && c.Face.FaceIndex == choice.FaceIndex;
    });
    // The choice may have been dropped from the list since. Without its face state a later Find
    // could not check the measure, so it is not kept.
    if (kept == choices_.end())
        return;
    AddEntry(key, measure, kept->FaceState);  // the state Choose found the face file in
    // After a failed write this object stops trying: Keep and KeepChosen return early from then
    // on.
    writable_ = Write(states_);
}

// Takes a result that fontconfig has just given. The inputs are checked before any entry, choice
// or state is altered, so a return on a late change leaves what was held as it was.
void MeasureCache::Keep(const MeasureKey& key, const KeptMeasure& measure,
                        const MeasureInputs& inputs, const std::vector<KeptChoice>& choices) {
    if (!loaded_)
        Load();
    if (file_.empty() || !writable_)
        return;
    // With a reading that began at 10.0 s the limit is 9.8 s: a file changed at 9.85 s may have
    // been read before or after its change, so the result is not kept.
    const std::int64_t since = inputs.ReadSinceNs - kChangeMarginNs;
    std::int64_t changed = 0;
    std::string faceState;
    if (!measure.FaceFile.empty()) {
        faceState = PathState(measure.FaceFile, &changed);
        if (changed >= since)
            return;
    }
    States states;
    // The set sorts the paths and drops repeats, so the same inputs named in another order give
    // equal states below and do not clear the cache.
    std::set<std::string> paths(inputs.Paths.begin(), inputs.Paths.end());
    for (const std::string& path : paths) {
        // PathState does not touch changed for a missing path; without the reset the time of the
        // path before would be taken for this one.
        changed = 0;
        states.emplace_back("path:" + path, PathState(path, &changed));
        if (changed >= since)
            return;
    }
    // Variables have no change time, so their values alone are recorded, after the paths and in
    // the table's order. Load restores the same order, which the comparison of the lists needs.
    for (const char* name : kEnvironment)
        states.emplace_back(std::string("env:") + name, CurrentState(std::string("env:") + name));

    // A single difference is enough: another LANG clears all measures and choices. The character
    // rules are forgotten too, as they were found under the former inputs.
    if (states != states_) {
        entries_.clear();  // measured under other inputs
        choices_.clear();
        states_ = states;
        rules_ = Rules::Unknown;
    }
    configuration_ = inputs.Configuration;
    AddEntry(key, measure, std::move(faceState));
    const auto& [text, family, bold, italic] = key;
    for (const KeptChoice& face : choices) {
        Choice choice;
        changed = 0;
        choice.FaceState = PathState(face.FaceFile, &changed);
        // The measure is already entered, so a face file changed too late costs only its own
        // choice.
        if (changed >= since)
            continue;
        choice.Family = family;
        choice.Bold = bold;
        choice.Italic = italic;
        choice.Program = program_invocation_short_name;
        choice.Face = face;
        // The text form is made once here, because Write copies it into the file at every rewrite.
        choice.CoversField = RangesField(face.Covers);
        choice.OthersField = RangesField(face.Others);
        // The ranges came with the face, so Choose has no need to parse the texts.
        choice.Read = true;
        AddChoice(std::move(choice));
    }
    writable_ = Write(states_);
}

// Writes the whole file anew. The order and number of fields have to match what Load reads, such
// as the ten after "measure", or the next run refuses the file.
bool MeasureCache::Write(const States& states) const {
    // An estimate that saves reallocations, not a limit: the string grows when the texts are
    // longer.
    std::size_t size = kHeader.size() + 64;
    for (const Choice& choice : choices_)
        size += choice.CoversField.size() + choice.OthersField.size() + 256;
    std::string bytes;
    bytes.reserve(size + (states.size() + entries_.size()) * 128);
    const auto field = [&bytes](std::string_view text) {
        bytes += '\t';
        bytes += kept::Escaped(text);
    };
    bytes += kHeader;
    for (const auto& [input, state] : states) {
        bytes += "\ninput";
        field(input);
        field(state);
    }
    for (const std::string& path : configuration_) {
        bytes += "\nconfiguration";
        field(path);
    }
    // Left out while unknown: after the next Load the first fitting choice then has the files
    // searched.
    if (rules_ != Rules::Unknown)
        bytes += rules_ == Rules::None ? "\ncharacter-rules\tnone" : "\ncharacter-rules\tsome";
    // Written from the oldest to the newest, so that Load restores the order in which AddEntry
    // drops entries; the choices below keep theirs for AddChoice.
    for (const auto& [key, entry] : entries_) {
        const auto& [text, family, bold, italic] = key;
        bytes += "\nmeasure";
        field(text);
        field(family);
        field(bold ? "1" : "0");
        field(italic ? "1" : "0");
        field(entry.Measure.FaceFile);
        field(std::to_string(entry.Measure.FaceIndex));
        field(Number(entry.Measure.Width));
        field(Number(entry.Measure.Height));
        field(entry.FaceState);
        field(entry.Program);
    }
    for (const Choice& choice : choices_) {
        bytes += "\nchoice";
        field(choice.Family);
        field(choice.Bold ? "1" : "0");
        field(choice.Italic ? "1" : "0");
        field(choice.Program);
        field(choice.Face.First ? "1" : "0");
        field(choice.Face.FaceFile);
        field(std::to_string(choice.Face.FaceIndex));
        field(choice.FaceState);
        bytes += '\t';
        bytes += choice.CoversField;  // ranges: nothing to escape
        bytes += '\t';
        bytes += choice.OthersField;
    }
    // Ends the last record and gives Unsealed the line end it looks for before "end".
    bytes += '\n';
    return platform::ReplaceKeptFile(file_, kept::Sealed(std::move(bytes)));
}

}  // namespace inkveil::engine
