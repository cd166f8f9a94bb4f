#include "engine/text/text_measure.h"

#include "engine/text/face_catalog.h"
#include "engine/xml/xml_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#ifdef _WIN32
#include <memory>
#include <vector>

#include "engine/text/kept_catalog.h"
#include "platform/font_files.h"
#include "platform/kept_file.h"
#else
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/text/measure_cache.h"
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <tuple>
#include <type_traits>
#include <utility>

namespace inkveil::engine {
namespace {

// Extents per em (size 1), so one measure serves every size.
struct EmExtent {
    double Width = 0;
    double Height = 0;
};

// A measure: the face fontconfig offered (nothing when it offered none) and the extent in it
// (nothing when no face could be read).
struct Measured {
    std::optional<FaceLocation> Face;
    std::optional<EmExtent> Extent;
};

#ifdef _WIN32
using MeasureKey = std::tuple<std::string, std::string, bool, bool>;
#endif

constexpr std::size_t kMaxCachedMeasures = 256;
constexpr std::size_t kMaxOpenFaces = 8;

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

EmExtent Estimate(const std::u32string& text) {
    EmExtent extent{0, 1.2};
    for (char32_t c : text)
        extent.Width += IsWide(c) ? 1.0 : 0.5;
    return extent;
}

#ifdef _WIN32
// The faces that stand in for a family that is not installed or cannot show the text: those
// Windows brings for Chinese first (the users' documents are Chinese), then its Latin ones.
const std::vector<std::string> kWindowsFallbackFamilies = {
    "SimSun",   "NSimSun",          "Microsoft YaHei",   "SimHei",          "DengXian", "KaiTi",
    "FangSong", "Noto Sans CJK SC", "Noto Serif CJK SC", "Times New Roman", "Arial",    "Segoe UI",
    "Tahoma"};
#endif

// The functions of fontconfig and FreeType the measure uses. Outside Windows the libraries are
// loaded when a text is first measured, so that a run without a text watermark does not map
// them (and the five libraries they bring) at start; FreeType alone when a kept choice of
// fontconfig's names the face. Windows has no fontconfig: there the faces are those of the
// installed fonts, chosen by the catalog.
struct FontLibraries {
// clang-format off
#ifdef _WIN32
#define INKVEIL_FONTCONFIG_FUNCTIONS(X)
#else
#define INKVEIL_FONTCONFIG_FUNCTIONS(X)                                                      \
    X(FcInitLoadConfigAndFonts) X(FcConfigCreate) X(FcConfigParseAndLoad)                   \
    X(FcConfigGetCacheDirs) X(FcStrListNext) X(FcStrListDone) X(FcConfigBuildFonts)          \
    X(FcConfigGetConfigFiles) X(FcConfigGetConfigDirs) X(FcConfigGetFontDirs)                \
    X(FcConfigDestroy) X(FcConfigSubstitute) X(FcConfigGetFonts)                             \
    X(FcDefaultSubstitute) X(FcFontMatch)                                                    \
    X(FcPatternCreate) X(FcPatternDestroy) X(FcPatternAddString) X(FcPatternAddInteger)      \
    X(FcPatternAddBool) X(FcPatternAddCharSet) X(FcPatternGetString) X(FcPatternGetInteger)  \
    X(FcPatternGetCharSet) X(FcPatternDuplicate) X(FcPatternDel)                             \
    X(FcCharSetCreate) X(FcCharSetAddChar) X(FcCharSetDestroy) X(FcCharSetHasChar)           \
    X(FcCharSetMerge) X(FcCharSetFirstPage) X(FcCharSetNextPage)
#endif
#define INKVEIL_FREETYPE_FUNCTIONS(X)                                                        \
    X(FT_Init_FreeType) X(FT_Done_FreeType) X(FT_New_Face) X(FT_Done_Face)                   \
    X(FT_Get_Char_Index) X(FT_Get_Advance)
// clang-format on
#define INKVEIL_DECLARE(name) decltype(&::name) name = nullptr;
    INKVEIL_FONTCONFIG_FUNCTIONS(INKVEIL_DECLARE)
    INKVEIL_FREETYPE_FUNCTIONS(INKVEIL_DECLARE)
#undef INKVEIL_DECLARE

#ifndef _WIN32
    void* Fontconfig = nullptr;
    void* FreeType = nullptr;
#endif

    // False when the library or one of its functions is missing.
    bool LoadFreeType() {
#ifdef _WIN32
#define INKVEIL_BIND(name) name = &::name;
        INKVEIL_FREETYPE_FUNCTIONS(INKVEIL_BIND)
#undef INKVEIL_BIND
        return true;
#else
        return Bind(FreeType, "libfreetype.so.6", [this](const auto& bind) {
#define INKVEIL_BIND(name) bind(name, #name);
            INKVEIL_FREETYPE_FUNCTIONS(INKVEIL_BIND)
#undef INKVEIL_BIND
        });
#endif
    }

    bool LoadFontconfig() {
#ifdef _WIN32
        return true;
#else
        return Bind(Fontconfig, "libfontconfig.so.1", [this](const auto& bind) {
#define INKVEIL_BIND(name) bind(name, #name);
            INKVEIL_FONTCONFIG_FUNCTIONS(INKVEIL_BIND)
#undef INKVEIL_BIND
        });
#endif
    }
#undef INKVEIL_FREETYPE_FUNCTIONS
#undef INKVEIL_FONTCONFIG_FUNCTIONS

#ifndef _WIN32
  private:
    // Loads the library (it stays loaded for the process; its own calls into the libraries it
    // needs are bound as they are first made) and binds each function that bindAll names.
    template <typename BindAll>
    static bool Bind(void*& library, const char* soname, const BindAll& bindAll) {
        library = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return false;
        bool complete = true;
        const auto bind = [&](auto& function, const char* name) {
            void* found = dlsym(library, name);
            function = reinterpret_cast<std::remove_reference_t<decltype(function)> >(found);
            complete = complete && found != nullptr;
        };
        bindAll(bind);
        return complete;
    }
#endif
};

// fontconfig and FreeType are set up once, at the first text that is not measured yet (outside
// Windows: that the measure cache does not hold either), and used under one lock: neither is
// safe for concurrent use of the same configuration and library. A text measured before is
// looked up under that lock shared: the workers of a batch measure the same text for every
// header, and would otherwise wait on each other for each.
class FontMeasurer {
  public:
    static FontMeasurer& Instance() {
        static FontMeasurer instance;
        return instance;
    }

    EmExtent Measure(const std::u32string& text, const std::string& utf8, const std::string& family,
                     bool bold, bool italic) {
        {
            const MeasureKey key{utf8, family, bold, italic};
            std::shared_lock lock(mutex_);
            if (const auto known = measured_.find(key); known != measured_.end())
                return known->second.Extent.value_or(Estimate(text));
        }
        std::lock_guard lock(mutex_);
        return Resolve(text, utf8, family, bold, italic).Extent.value_or(Estimate(text));
    }

    std::optional<std::string> FaceFile(const std::u32string& text, const std::string& utf8,
                                        const std::string& family, bool bold, bool italic) {
        std::lock_guard lock(mutex_);
        const Measured measured = Resolve(text, utf8, family, bold, italic);
        if (!measured.Face)
            return std::nullopt;
        return measured.Face->File;
    }

  private:
#ifdef _WIN32
    FontMeasurer() = default;
#else
    FontMeasurer() : kept_(MeasureCache::DefaultFile()) {}
#endif
    // fontconfig's configuration is freed too: it holds character sets whose parts it points to
    // by offsets, which a leak checker does not follow.
    ~FontMeasurer() {
        for (const auto& [location, face] : faces_)
            f_.FT_Done_Face(face);
#ifdef _WIN32
        catalog_.reset();
#else
        if (config_ != nullptr)
            f_.FcConfigDestroy(config_);
#endif
        if (library_ != nullptr)
            f_.FT_Done_FreeType(library_);
    }

    // FreeType, once.
    void StartFreeType() {
        if (freeTypeStarted_)
            return;
        freeTypeStarted_ = true;
        if (f_.LoadFreeType() && f_.FT_Init_FreeType(&library_) != 0)
            library_ = nullptr;
    }

    void Start() {
        if (started_)
            return;
        started_ = true;
#ifndef _WIN32
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        inputs_.ReadSinceNs = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
#endif
        if (!f_.LoadFontconfig())
            return;
        StartFreeType();
        if (library_ == nullptr)
            return;
#ifndef _WIN32
        config_ = LoadConfiguration();
        if (config_ != nullptr)
            CollectInputs();
#endif
    }

    Measured Resolve(const std::u32string& text, const std::string& utf8, const std::string& family,
                     bool bold, bool italic) {
        const MeasureKey key{utf8, family, bold, italic};
        if (const auto known = measured_.find(key); known != measured_.end())
            return known->second;
        Measured measured;
#ifndef _WIN32
        if (const auto kept = kept_.Find(key)) {
            if (!kept->FaceFile.empty()) {
                measured.Face = FaceLocation{kept->FaceFile, kept->FaceIndex};
                measured.Extent = EmExtent{kept->Width, kept->Height};
            }
            return Remember(key, measured);
        }
        // A new text in a family fontconfig chose for before: the face it would choose again.
        if (!started_) {
            if (const auto choice = kept_.Choose(text, family, bold, italic)) {
                StartFreeType();
                measured.Face = FaceLocation{choice->FaceFile, choice->FaceIndex};
                measured.Extent = MeasureFace(text, *measured.Face);
                if (measured.Extent) {
                    kept_.KeepChosen(key,
                                     {measured.Face->File, measured.Face->Index,
                                      measured.Extent->Width, measured.Extent->Height},
                                     *choice);
                    return Remember(key, measured);
                }
                measured = {};  // a face FreeType does not read: as fontconfig answers
            }
        }
        std::vector<KeptChoice> choices;
#endif
        Start();
#ifndef _WIN32
        measured = MeasureUncached(text, family, bold, italic, &choices);
        // Kept once fontconfig answered: no face, or a face that was read.
        if (config_ != nullptr && library_ != nullptr && (!measured.Face || measured.Extent)) {
            KeptMeasure kept;
            if (measured.Face) {
                kept = {measured.Face->File, measured.Face->Index, measured.Extent->Width,
                        measured.Extent->Height};
            }
            kept_.Keep(key, kept, inputs_, measured.Extent ? choices : std::vector<KeptChoice>{});
        }
#else
        measured = MeasureUncached(text, family, bold, italic);
#endif
        return Remember(key, measured);
    }

    Measured Remember(const MeasureKey& key, const Measured& measured) {
        if (measured_.size() >= kMaxCachedMeasures)
            measured_.clear();
        measured_.emplace(key, measured);
        return measured;
    }

#ifdef _WIN32
    // The installed faces are gathered once, at the first measure: from the catalog kept by the
    // runs before, reading only the font files that are new or changed since.
    std::optional<FaceLocation> MatchFace(const std::u32string& text, const std::string& family,
                                          bool bold, bool italic) {
        if (library_ == nullptr)
            return std::nullopt;
        if (!catalog_) {
            // A file's state is first that of its folder's listing (older than its reading, so
            // that a change during the reading is still seen), then asked for anew.
            std::vector<std::string> paths;
            std::map<std::string, std::string> listed;
            for (platform::InstalledFontFile& file : platform::InstalledFontFilesAndStates()) {
                if (file.State)
                    listed.emplace(file.Path, std::move(*file.State));
                paths.push_back(std::move(file.Path));
            }
            const auto stateOf = [&listed](const std::string& file) {
                const auto known = listed.find(file);
                if (known == listed.end())
                    return platform::FileState(file);
                std::optional<std::string> state = std::move(known->second);
                listed.erase(known);
                return state;
            };
            CatalogFiles files = ReadCatalogFiles(library_, paths, DefaultCatalogFile(), stateOf);
            catalog_ =
                std::make_unique<FaceCatalog>(std::move(files.Files), kWindowsFallbackFamilies);
        }
        return catalog_->Match(text, family, bold, italic);
    }

    // Under its UTF-16 path: FreeType itself opens paths in the ANSI code page.
    FT_Error OpenFace(const FaceLocation& face, FT_Face* ft) {
        return OpenFaceFile(library_, face.File, face.Index, ft);
    }
#else
    // The configuration as fontconfig's own start loads it (FcInitLoadConfigAndFonts), less
    // the descriptions of the templates in conf.avail that it also reads and that no match
    // uses: a third of its time. Where the configuration does not load or names no cache
    // folder, fontconfig's own start does what it does then (its fallback configuration, its
    // default cache folders).
    FcConfig* LoadConfiguration() {
        FcConfig* config = f_.FcConfigCreate();
        if (config != nullptr && f_.FcConfigParseAndLoad(config, nullptr, FcTrue)) {
            FcStrList* caches = f_.FcConfigGetCacheDirs(config);
            const bool cached = caches != nullptr && f_.FcStrListNext(caches) != nullptr;
            if (caches != nullptr)
                f_.FcStrListDone(caches);
            if (cached && f_.FcConfigBuildFonts(config))
                return config;
        }
        if (config != nullptr)
            f_.FcConfigDestroy(config);
        return f_.FcInitLoadConfigAndFonts();
    }

    // What fontconfig's answers depend on: its libraries, the configuration files it read and
    // their folders (a file added beside them), the folders of fonts, and the user's own
    // configuration files, which its configuration includes when they exist.
    void CollectInputs() {
        std::vector<std::string>& paths = inputs_.Paths;
        const auto add = [&](FcStrList* list) {
            if (list == nullptr)
                return;
            while (const FcChar8* path = f_.FcStrListNext(list))
                paths.emplace_back(reinterpret_cast<const char*>(path));
            f_.FcStrListDone(list);
        };
        add(f_.FcConfigGetConfigFiles(config_));
        const std::size_t files = paths.size();
        inputs_.Configuration.assign(paths.begin(), paths.end());
        for (std::size_t i = 0; i < files; ++i) {
            const std::size_t slash = paths[i].find_last_of('/');
            if (slash != std::string::npos && slash > 0)
                paths.push_back(paths[i].substr(0, slash));
        }
        add(f_.FcConfigGetConfigDirs(config_));
        add(f_.FcConfigGetFontDirs(config_));
        const char* home = std::getenv("HOME");
        const char* config = std::getenv("XDG_CONFIG_HOME");
        std::string user;
        if (config != nullptr && config[0] == '/')
            user = config;
        else if (home != nullptr && home[0] == '/')
            user = std::string(home) + "/.config";
        if (!user.empty()) {
            for (const char* name : {"/fontconfig", "/fontconfig/fonts.conf", "/fontconfig/conf.d"})
                paths.push_back(user + name);
        }
        if (home != nullptr && home[0] == '/') {
            for (const char* name : {"/.fonts.conf", "/.fonts.conf.d"})
                paths.push_back(home + std::string(name));
        }
        for (void* library : {f_.Fontconfig, f_.FreeType}) {
            link_map* map = nullptr;
            if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
                map->l_name != nullptr && map->l_name[0] == '/')
                paths.emplace_back(map->l_name);
        }
    }

    // choices, when given, receives what the match tells of fontconfig's choice for other texts
    // in the family and style (see KeptChoice).
    std::optional<FaceLocation> MatchFace(const std::u32string& text, const std::string& family,
                                          bool bold, bool italic,
                                          std::vector<KeptChoice>* choices = nullptr) {
        if (config_ == nullptr)
            return std::nullopt;
        FcPattern* pattern = f_.FcPatternCreate();
        f_.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        f_.FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        f_.FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        f_.FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Without the characters in the request, a missing family matches a face that
        // cannot show them (a Latin face for a Chinese text).
        std::vector<FcChar32> wanted;
        FcCharSet* characters = f_.FcCharSetCreate();
        for (char32_t c : text) {
            if (c > ' ') {
                f_.FcCharSetAddChar(characters, static_cast<FcChar32>(c));
                wanted.push_back(static_cast<FcChar32>(c));
            }
        }
        f_.FcPatternAddCharSet(pattern, FC_CHARSET, characters);
        f_.FcCharSetDestroy(characters);
        f_.FcConfigSubstitute(config_, pattern, FcMatchPattern);
        f_.FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = f_.FcFontMatch(config_, pattern, &result);
        std::optional<FaceLocation> face;
        if (match != nullptr) {
            face = Location(match);
            if (face && choices != nullptr)
                *choices = ChoicesOf(pattern, match, *face, family, bold, italic, wanted);
            f_.FcPatternDestroy(match);
        }
        f_.FcPatternDestroy(pattern);
        return face;
    }

    std::optional<FaceLocation> Location(FcPattern* match) {
        FcChar8* file = nullptr;
        int index = 0;
        if (f_.FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch)
            return std::nullopt;
        f_.FcPatternGetInteger(match, FC_INDEX, 0, &index);
        return FaceLocation{reinterpret_cast<const char*>(file), index};
    }

    bool Covers(const FcCharSet* face, const std::vector<FcChar32>& characters) {
        return std::all_of(characters.begin(), characters.end(),
                           [&](FcChar32 c) { return f_.FcCharSetHasChar(face, c); });
    }

    // A word of the set's map at a time: a Chinese face has some 45,000 characters.
    CharacterRanges Ranges(const FcCharSet* set) {
        CharacterRanges ranges;
        FcChar32 map[FC_CHARSET_MAP_SIZE];
        FcChar32 next = 0;
        for (FcChar32 base = f_.FcCharSetFirstPage(set, map, &next); base != FC_CHARSET_DONE;
             base = f_.FcCharSetNextPage(set, map, &next)) {
            for (FcChar32 word = 0; word < FC_CHARSET_MAP_SIZE; ++word) {
                std::uint32_t bits = map[word];
                int bit = 0;
                while (bits != 0) {
                    const int gap = std::countr_zero(bits);
                    bit += gap;
                    bits = gap < 32 ? bits >> gap : 0;
                    const int run = std::countr_one(bits);
                    const auto first = static_cast<char32_t>(base + word * 32 + bit);
                    const auto last = static_cast<char32_t>(first + run - 1);
                    if (!ranges.empty() && ranges.back().second + 1 == first)
                        ranges.back().second = last;
                    else
                        ranges.emplace_back(first, last);
                    bit += run;
                    bits = run < 32 ? bits >> run : 0;
                }
            }
        }
        return ranges;
    }

    // pattern: the request as matched (the text's characters in it); match: fontconfig's
    // answer, face. The family's first face is matched from the same request without the
    // characters (the rest of the request is the same for any text where no rule of the
    // configuration reads them, which the cache sees to before it takes a choice), unless it is
    // kept already or this is the family's first text. The face is a stand-in when it is not known
    // to be that one and covers the text (the rule for stand-ins holds for the first face too).
    std::vector<KeptChoice> ChoicesOf(FcPattern* pattern, FcPattern* match,
                                      const FaceLocation& face, const std::string& family,
                                      bool bold, bool italic,
                                      const std::vector<FcChar32>& characters) {
        std::vector<KeptChoice> choices;
        FcCharSet* covers = nullptr;
        if (f_.FcPatternGetCharSet(match, FC_CHARSET, 0, &covers) != FcResultMatch)
            return choices;
        bool chosenIsFirst = false;
        FcPattern* firstMatch = nullptr;
        if (const auto first = kept_.FirstChoice(family, bold, italic)) {
            chosenIsFirst = first->FaceFile == face.File && first->FaceIndex == face.Index;
        } else if (!kept_.HasChoice(family, bold, italic)) {
            // The family's first text: its stand-in alone (it decides for most texts of the
            // same script) spares this run the second match.
        } else if (FcPattern* plain = f_.FcPatternDuplicate(pattern)) {
            f_.FcPatternDel(plain, FC_CHARSET);
            FcResult result = FcResultNoMatch;
            firstMatch = f_.FcFontMatch(config_, plain, &result);
            f_.FcPatternDestroy(plain);
        }
        if (firstMatch != nullptr) {
            const std::optional<FaceLocation> first = Location(firstMatch);
            FcCharSet* firstCovers = nullptr;
            if (first &&
                f_.FcPatternGetCharSet(firstMatch, FC_CHARSET, 0, &firstCovers) == FcResultMatch) {
                chosenIsFirst = first->File == face.File && first->Index == face.Index;
                choices.push_back({first->File, first->Index, true, Ranges(firstCovers), {}});
            }
            f_.FcPatternDestroy(firstMatch);
        }
        if (chosenIsFirst || !Covers(covers, characters))
            return choices;
        // The characters of every face that cannot show the text: those fontconfig ranks
        // before the stand-in are among them.
        FcCharSet* others = f_.FcCharSetCreate();
        if (others == nullptr)
            return choices;
        for (const FcSetName set : {FcSetSystem, FcSetApplication}) {
            const FcFontSet* fonts = f_.FcConfigGetFonts(config_, set);
            for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
                FcCharSet* faceCovers = nullptr;
                if (f_.FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &faceCovers) ==
                        FcResultMatch &&
                    !Covers(faceCovers, characters))
                    f_.FcCharSetMerge(others, faceCovers, nullptr);
            }
        }
        choices.push_back({face.File, face.Index, false, Ranges(covers), Ranges(others)});
        f_.FcCharSetDestroy(others);
        return choices;
    }

    FT_Error OpenFace(const FaceLocation& face, FT_Face* ft) {
        return f_.FT_New_Face(library_, face.File.c_str(), face.Index, ft);
    }
#endif

#ifdef _WIN32
    Measured MeasureUncached(const std::u32string& text, const std::string& family, bool bold,
                             bool italic) {
        Measured measured;
        if (library_ == nullptr)
            return measured;
        measured.Face = MatchFace(text, family, bold, italic);
#else
    Measured MeasureUncached(const std::u32string& text, const std::string& family, bool bold,
                             bool italic, std::vector<KeptChoice>* choices) {
        Measured measured;
        if (library_ == nullptr)
            return measured;
        measured.Face = MatchFace(text, family, bold, italic, choices);
#endif
        if (measured.Face)
            measured.Extent = MeasureFace(text, *measured.Face);
        return measured;
    }

    // Nothing when the face cannot be read.
    std::optional<EmExtent> MeasureFace(const std::u32string& text, const FaceLocation& face) {
        if (library_ == nullptr)
            return std::nullopt;
        const FT_Face ft = Opened(face);
        if (ft == nullptr || !FT_IS_SCALABLE(ft) || ft->units_per_EM <= 0)
            return std::nullopt;
        const double em = ft->units_per_EM;
        EmExtent extent{0, (ft->ascender - ft->descender) / em};
        for (char32_t c : text) {
            // The advance alone, in font units: read from the metrics table, without
            // loading the glyph's outline.
            const FT_UInt glyph = f_.FT_Get_Char_Index(ft, c);
            FT_Fixed advance = 0;
            if (glyph != 0 && f_.FT_Get_Advance(ft, glyph, FT_LOAD_NO_SCALE, &advance) == 0) {
                extent.Width += static_cast<double>(advance) / em;
            } else {
                extent.Width += IsWide(c) ? 1.0 : 0.5;
            }
        }
        return extent;
    }

    // A face is opened once (opening a large collection costs more than a millisecond) and
    // kept open for the texts after it.
    FT_Face Opened(const FaceLocation& location) {
        const std::pair<std::string, int> key{location.File, location.Index};
        if (const auto open = faces_.find(key); open != faces_.end())
            return open->second;
        if (faces_.size() >= kMaxOpenFaces) {
            for (const auto& [other, face] : faces_)
                f_.FT_Done_Face(face);
            faces_.clear();
        }
        FT_Face face = nullptr;
        if (OpenFace(location, &face) != 0)
            return nullptr;
        faces_.emplace(key, face);
        return face;
    }

    std::shared_mutex mutex_;
    bool started_ = false;
    bool freeTypeStarted_ = false;
    FontLibraries f_;
    FT_Library library_ = nullptr;
#ifdef _WIN32
    std::unique_ptr<FaceCatalog> catalog_;
#else
    FcConfig* config_ = nullptr;
    MeasureCache kept_;
    MeasureInputs inputs_;
#endif
    std::map<MeasureKey, Measured> measured_;
    std::map<std::pair<std::string, int>, FT_Face> faces_;
};

}  // namespace

std::optional<std::string> FaceFileFor(const std::string& utf8, const std::string& family,
                                       bool bold, bool italic) {
    return FontMeasurer::Instance().FaceFile(DecodeUtf8(utf8), utf8, family, bold, italic);
}

TextExtent MeasureText(const std::string& utf8, const std::string& family, double size, bool bold,
                       bool italic) {
    const std::u32string text = DecodeUtf8(utf8);
    const EmExtent em = FontMeasurer::Instance().Measure(text, utf8, family, bold, italic);
    // A shape is never empty: an empty text still gets a square of the font size.
    const double width = em.Width > 0 ? em.Width : 1.0;
    return {width * size, em.Height * size};
}

}  // namespace inkveil::engine
