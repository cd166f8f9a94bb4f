// Text measures kept in a file between runs, so that a run whose texts were measured before
// neither reads fontconfig's configuration nor loads fontconfig and FreeType (outside Windows).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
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

// What fontconfig's answers depend on, besides the environment and the program's name (which
// the cache reads itself): the files and folders it read or would read.
struct MeasureInputs {
    std::vector<std::string> Paths;
    std::int64_t ReadSinceNs = 0;  // the real time at which fontconfig began to read them
};

// The file holds the measures with the state (type, device, inode, size, times) of every input
// and of each measure's face file when they were made, and a checksum. A measure is taken from
// it only while all of these states are the same and the environment that fontconfig reads is
// too; anything in doubt (no file, another format, a bad checksum, a file of another user or
// writable by others, a changed input) makes the measure be made again. The file is replaced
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

    // Adds a measure just made and rewrites the file; not when an input or the face file
    // changed after inputs.ReadSinceNs (it may have changed under fontconfig's reading).
    void Keep(const MeasureKey& key, const KeptMeasure& measure, const MeasureInputs& inputs);

  private:
    // A measure holds for the program that made it: fontconfig's configuration may choose
    // by the program's name.
    struct Entry {
        KeptMeasure Measure;
        std::string FaceState;
        std::string Program;
    };
    using States = std::vector<std::pair<std::string, std::string>>;  // input -> state

    void Load();
    bool Write(const States& states) const;

    std::string file_;
    bool loaded_ = false;
    bool writable_ = true;
    States states_;                                      // of the entries below
    std::vector<std::pair<MeasureKey, Entry>> entries_;  // oldest first
};

}  // namespace inkveil::engine
