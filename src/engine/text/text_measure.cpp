#include "engine/text/text_measure.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <mutex>
#include <optional>
#include <tuple>

namespace inkveil::engine {
namespace {

// Extents per em (size 1), so one measure serves every size.
struct EmExtent {
    double Width = 0;
    double Height = 0;
};

using MeasureKey = std::tuple<std::string, std::string, bool, bool>;

constexpr std::size_t kMaxCachedMeasures = 256;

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

// fontconfig and FreeType are set up once and used under one lock: neither is safe for
// concurrent use of the same configuration and library.
class FontMeasurer {
  public:
    static FontMeasurer& Instance() {
        static FontMeasurer instance;
        return instance;
    }

    EmExtent Measure(const std::u32string& text, const std::string& utf8, const std::string& family,
                     bool bold, bool italic) {
        std::lock_guard lock(mutex_);
        const MeasureKey key{utf8, family, bold, italic};
        if (const auto cached = cache_.find(key); cached != cache_.end())
            return cached->second;
        const EmExtent extent =
            MeasureUncached(text, family, bold, italic).value_or(Estimate(text));
        if (cache_.size() >= kMaxCachedMeasures)
            cache_.clear();
        cache_.emplace(key, extent);
        return extent;
    }

    std::optional<std::string> FaceFile(const std::u32string& text, const std::string& family,
                                        bool bold, bool italic) {
        std::lock_guard lock(mutex_);
        if (config_ == nullptr)
            return std::nullopt;
        const auto face = MatchFace(text, family, bold, italic);
        if (!face)
            return std::nullopt;
        return face->first;
    }

  private:
    FontMeasurer() {
        config_ = FcInitLoadConfigAndFonts();
        if (FT_Init_FreeType(&library_) != 0)
            library_ = nullptr;
    }
    ~FontMeasurer() {
        if (library_ != nullptr)
            FT_Done_FreeType(library_);
        if (config_ != nullptr)
            FcConfigDestroy(config_);
    }

    std::optional<std::pair<std::string, int>> MatchFace(const std::u32string& text,
                                                         const std::string& family, bool bold,
                                                         bool italic) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Without the characters in the request, a missing family matches a face that
        // cannot show them (a Latin face for a Chinese text).
        FcCharSet* characters = FcCharSetCreate();
        for (char32_t c : text) {
            if (c > ' ')
                FcCharSetAddChar(characters, static_cast<FcChar32>(c));
        }
        FcPatternAddCharSet(pattern, FC_CHARSET, characters);
        FcCharSetDestroy(characters);
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config_, pattern, &result);
        FcPatternDestroy(pattern);
        if (match == nullptr)
            return std::nullopt;
        FcChar8* file = nullptr;
        int index = 0;
        std::optional<std::pair<std::string, int>> face;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            face.emplace(reinterpret_cast<const char*>(file), index);
        }
        FcPatternDestroy(match);
        return face;
    }

    std::optional<EmExtent> MeasureUncached(const std::u32string& text, const std::string& family,
                                            bool bold, bool italic) {
        if (config_ == nullptr || library_ == nullptr)
            return std::nullopt;
        const auto face = MatchFace(text, family, bold, italic);
        if (!face)
            return std::nullopt;
        FT_Face ft = nullptr;
        if (FT_New_Face(library_, face->first.c_str(), face->second, &ft) != 0)
            return std::nullopt;
        std::optional<EmExtent> extent;
        if (FT_IS_SCALABLE(ft) && ft->units_per_EM > 0) {
            const double em = ft->units_per_EM;
            EmExtent measured{0, (ft->ascender - ft->descender) / em};
            for (char32_t c : text) {
                const FT_UInt glyph = FT_Get_Char_Index(ft, c);
                if (glyph != 0 && FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE) == 0) {
                    measured.Width += static_cast<double>(ft->glyph->metrics.horiAdvance) / em;
                } else {
                    measured.Width += IsWide(c) ? 1.0 : 0.5;
                }
            }
            extent = measured;
        }
        FT_Done_Face(ft);
        return extent;
    }

    std::mutex mutex_;
    FcConfig* config_ = nullptr;
    FT_Library library_ = nullptr;
    std::map<MeasureKey, EmExtent> cache_;
};

}  // namespace

std::u32string DecodeUtf8(const std::string& utf8) {
    std::u32string text;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80       ? 1
                           : lead >> 5 == 6  ? 2
                           : lead >> 4 == 14 ? 3
                           : lead >> 3 == 30 ? 4
                                             : 0;
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        text.push_back(valid ? c : U'\uFFFD');
        i += valid ? static_cast<std::size_t>(length) : 1;
    }
    return text;
}

std::optional<std::string> FaceFileFor(const std::string& utf8, const std::string& family,
                                       bool bold, bool italic) {
    return FontMeasurer::Instance().FaceFile(DecodeUtf8(utf8), family, bold, italic);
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
