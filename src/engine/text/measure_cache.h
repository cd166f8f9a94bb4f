// Text measures kept in a file between runs, so that a run whose texts were measured before
// neither reads fontconfig's configuration nor loads fontconfig and FreeType (outside Windows);
// and the faces fontconfig chose for a family, so that a new text in a family chosen for before
// only opens the face with FreeType.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace inkveil::engine {

// Text (UTF-8), family, bold, italic.
using MeasureKey = std::tuple<std::string, std::string, bool, bool>;

struct KeptMeasure {
    std::string FaceFile;  // empty: fontconfig offered no face (the text is estimated)
    int FaceIndex = 0;
    double Width = 0;  // per em
    double Height = 0;
};

// Characters as ranges of first and last, ascending and apart.
using CharacterRanges = std::vector<std::pair<char32_t, char32_t>>;

// A face fontconfig chose for a family and style, and the texts it is its choice for.
// fontconfig ranks the faces first by what does not depend on the text, then by the characters
// of the text each lacks, then by the rest (family, style, ...): so the face it matches without
// any characters (the family's first face) is its choice for every text that face covers. A
// stand-in (a face chosen for a text that the first face does not cover, covering it all) is its
// choice for a text it covers that holds a character none of the faces that could not show its
// own text has: every face fontconfig ranks before it is among those.
struct KeptChoice {
    std::string FaceFile;
    int FaceIndex = 0;
    bool First = false;      // the family's first face; else a stand-in
    CharacterRanges Covers;  // the face's characters, as fontconfig reads them
    CharacterRanges Others;  // stand-in: the characters of the faces that could not show its text
};

// What fontconfig's answers depend on, besides the environment and the program's name (which
// the cache reads itself): the files and folders it read or would read.
struct MeasureInputs {
    std::vector<std::string> Paths;
    std::int64_t ReadSinceNs = 0;  // the real time at which fontconfig began to read them
    // The configuration files fontconfig read (among Paths): a choice is taken only while none
    // of them has a rule on the characters of a request (one that names "charset"), which would
    // make the choice for one text tell nothing of another.
    std::vector<std::string> Configuration;
};

// The file holds the measures and fontconfig's choices with the state (type, device, inode,
// size, times) of every input and of each face file when they were made, and a checksum. A
// measure or a choice is taken from it only while all of these states are the same and the
// environment that fontconfig reads is too; anything in doubt (no file, another format, a bad
// checksum, a file of another user or writable by others, a changed input, a field that does
// not read) makes the measure be made again, by fontconfig. The file is replaced
// whole (a temporary file renamed over it); when it cannot be written, measures are made as
// without it.
class MeasureCache {
  public:
    // file empty: nothing is kept.
    explicit MeasureCache(std::string file);

    // $XDG_CACHE_HOME/inkveil/font-measures, or ~/.cache/inkveil/font-measures; empty when
    // neither folder is known.
    static std::string DefaultFile();

    std::optional<KeptMeasure> Find(const MeasureKey& key);

    // The face fontconfig chooses for the text (UTF-32; the characters above the space count) in
    // the family and style, by a kept choice whose face file is as it was; nothing when no kept
    // choice decides it.
    std::optional<KeptChoice> Choose(const std::u32string& text, const std::string& family,
                                     bool bold, bool italic);

    // The family's first face for the style as kept, when it is (its ranges left out).
    std::optional<KeptChoice> FirstChoice(const std::string& family, bool bold, bool italic);
    // Whether any choice for the family and style is kept.
    bool HasChoice(const std::string& family, bool bold, bool italic);

    // Adds a measure just made (and the choices fontconfig made for its family and style) and
    // rewrites the file; not when an input or a face file changed after inputs.ReadSinceNs (it
    // may have changed under fontconfig's reading).
    void Keep(const MeasureKey& key, const KeptMeasure& measure, const MeasureInputs& inputs,
              const std::vector<KeptChoice>& choices = {});

    // Adds a measure made in the face of a kept choice (the inputs are those the file was read
    // with, still valid then) and rewrites the file.
    void KeepChosen(const MeasureKey& key, const KeptMeasure& measure, const KeptChoice& choice);

  private:
    // A measure holds for the program that made it: fontconfig's configuration may choose
    // by the program's name.
    struct Entry {
        KeptMeasure Measure;
        std::string FaceState;
        std::string Program;
    };
    // A choice as kept: its ranges are read from their fields only when a text asks for them.
    struct Choice {
        std::string Family;
        bool Bold = false;
        bool Italic = false;
        std::string Program;
        std::string FaceState;
        KeptChoice Face;  // ranges empty until read
        std::string CoversField;
        std::string OthersField;
        bool Read = false;
        bool Damaged = false;
    };
    using States = std::vector<std::pair<std::string, std::string>>;  // input -> state

    // Whether a configuration file names "charset": read once for the inputs kept.
    enum class Rules { Unknown, None, Some };
    Rules CharacterRules();

    void Load();
    void AddEntry(const MeasureKey& key, const KeptMeasure& measure, std::string faceState);
    void AddChoice(Choice choice);
    bool Write(const States& states) const;

    std::string file_;
    bool loaded_ = false;
    bool writable_ = true;
    States states_;                                      // of the entries below
    std::vector<std::pair<MeasureKey, Entry>> entries_;  // oldest first
    std::vector<Choice> choices_;                        // oldest first
    std::vector<std::string> configuration_;             // of the inputs
    Rules rules_ = Rules::Unknown;
};

}  // namespace inkveil::engine
