/*
 * Reads what each scalable face of a font file offers (names, style, characters) and ranks the
 * faces for a given text. ReadFaceFacts opens the faces one by one through OpenFaceFile and copies
 * their facts out, so no FreeType handle outlives the reading. FaceCatalog collects those facts,
 * or takes ones read earlier, and Match works from them alone. Family names go through Normalized
 * both when stored and when looked up, which is what lets plain string equality find them.
 */
#include "engine/text/face_catalog.h"

#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <tuple>
#include <utility>

#include "platform/utf8.h"
#ifdef _WIN32
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"
#endif

namespace inkveil::engine {
namespace {

// A family name as compared: ASCII letters folded to lower case, spaces left out.
std::string Normalized(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == ' ')
            continue;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

std::string FromUtf16BigEndian(const FT_Byte* bytes, FT_UInt length) {
    std::u16string units;
    // Two bytes make one unit, high byte first: 5B 8B becomes U+5B8B. An odd byte at the end is
    // dropped.
    for (FT_UInt i = 0; i + 1 < length; i += 2)
        units += static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
    return platform::Utf8FromUtf16(units);
}

// Every family name the face carries: FreeType's own and those of the name table, in every
// language (the Windows ones are UTF-16, the Macintosh Roman ones are taken when ASCII).
std::vector<std::string> FamilyNames(FT_Face face) {
    // The set removes names that several records repeat and returns them sorted, so the list does
    // not depend on the order of the name table.
    std::set<std::string> names;
    if (face->family_name != nullptr)
        names.insert(Normalized(face->family_name));
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name{};
        if (FT_Get_Sfnt_Name(face, i, &name) != 0)
            continue;
        if (name.name_id != TT_NAME_ID_FONT_FAMILY && name.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY)
            continue;
        std::string text;
        if (name.platform_id == TT_PLATFORM_MICROSOFT) {
            text = FromUtf16BigEndian(name.string, name.string_len);
        } else if (name.platform_id == TT_PLATFORM_MACINTOSH &&
                   name.encoding_id == TT_MAC_ID_ROMAN) {
            const std::string bytes(reinterpret_cast<const char*>(name.string), name.string_len);
            if (std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                text = bytes;
        }
        if (!text.empty())
            names.insert(Normalized(text));
    }
    return {names.begin(), names.end()};
}

// The characters the face's character map (the one FreeType chose when it opened the face, the
// one FT_Get_Char_Index reads) gives a glyph for, up to U+10FFFF.
std::vector<std::pair<char32_t, char32_t>> CharacterRanges(FT_Face face) {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    FT_UInt glyph = 0;
    FT_ULong c = FT_Get_First_Char(face, &glyph);
    // FreeType hands out codes in ascending order and reports the end with glyph 0. Neighbouring
    // codes grow the last range: 41, 42, 43, 61 (hex) become 41-43 and 61-61. Has relies on this
    // order for its binary search.
    while (glyph != 0 && c <= 0x10FFFF) {
        const auto code = static_cast<char32_t>(c);
        if (!ranges.empty() && ranges.back().second + 1 == code)
            ranges.back().second = code;
        else
            ranges.emplace_back(code, code);
        const FT_ULong next = FT_Get_Next_Char(face, c, &glyph);
        // Ends the walk if the code does not advance, so the loop cannot run forever and the
        // ranges stay ascending.
        if (next <= c)
            break;
        c = next;
    }
    return ranges;
}

#ifdef _WIN32
// Runs as the face's generic finalizer, which FreeType calls while destroying the face;
// generic.data holds the start of the mapped view.
void UnmapView(void* object) {
    auto* face = static_cast<FT_Face>(object);
    ::UnmapViewOfFile(face->generic.data);
}
#endif

}  // namespace

// FreeType opens paths with the ANSI code page on Windows; there the file is mapped into memory
// under its UTF-16 path instead, and the view is released with the face.
FT_Error OpenFaceFile(FT_Library library, const std::string& file, FT_Long index, FT_Face* face) {
#ifdef _WIN32
    const HANDLE handle =
        ::CreateFileW(platform::ToWide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return FT_Err_Cannot_Open_Resource;
    LARGE_INTEGER size{};
    HANDLE mapping = nullptr;
    // An empty file cannot be mapped, and the size must fit FT_Long, which is 32 bits on Windows,
    // because it is cast to that type below. A refused size leaves mapping null.
    if (::GetFileSizeEx(handle, &size) && size.QuadPart > 0 &&
        size.QuadPart < std::numeric_limits<FT_Long>::max())
        mapping = ::CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ::CloseHandle(handle);
    if (mapping == nullptr)
        return FT_Err_Cannot_Open_Resource;
    void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ::CloseHandle(mapping);
    if (view == nullptr)
        return FT_Err_Cannot_Open_Resource;
    // FreeType reads from this memory without copying it, so the view has to stay mapped for as
    // long as the face is open.
    const FT_Error error = FT_New_Memory_Face(library, static_cast<const FT_Byte*>(view),
                                              static_cast<FT_Long>(size.QuadPart), index, face);
    // No face exists to carry the finalizer in this case, so the view is released by hand.
    if (error != 0) {
        ::UnmapViewOfFile(view);
        return error;
    }
    (*face)->generic.data = view;
    (*face)->generic.finalizer = UnmapView;
    return 0;
#else
    return FT_New_Face(library, file.c_str(), index, face);
#endif
}

bool FaceFacts::Has(char32_t c) const {
    // The first range that ends at c or after it.
    const auto range = std::lower_bound(
        Characters.begin(), Characters.end(), c,
        [](const std::pair<char32_t, char32_t>& r, char32_t value) { return r.second < value; });
    // With ranges 41-5A and 61-7A (hex), 60 lands on the second range, whose first character lies
    // beyond it, so the answer is false.
    return range != Characters.end() && range->first <= c;
}

std::vector<FaceFacts> ReadFaceFacts(FT_Library library, const std::string& file) {
    std::vector<FaceFacts> faces;
    // One face is assumed until the first opens and tells the real number. A face that fails to
    // open ends the loop, and those gathered before it are kept.
    FT_Long count = 1;
    for (FT_Long index = 0; index < count; ++index) {
        FT_Face handle = nullptr;
        if (OpenFaceFile(library, file, index, &handle) != 0)
            break;
        count = handle->num_faces;
        if (FT_IS_SCALABLE(handle) && handle->units_per_EM != 0) {
            FaceFacts face;
            // The place in the file, not in the result: skipped faces leave gaps, and the index
            // must still open the right face later.
            face.Index = static_cast<int>(index);
            face.Families = FamilyNames(handle);
            face.Bold = (handle->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            face.Italic = (handle->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            face.Characters = CharacterRanges(handle);
            faces.push_back(std::move(face));
        }
        FT_Done_Face(handle);
    }
    return faces;
}

FaceCatalog::FaceCatalog(FT_Library library, const std::vector<std::string>& files,
                         std::vector<std::string> fallbackFamilies)
    : FaceCatalog(std::vector<FontFileFaces>{}, std::move(fallbackFamilies)) {
    if (library == nullptr)
        return;
    for (const std::string& file : files) {
        for (FaceFacts& facts : ReadFaceFacts(library, file))
            faces_.push_back({{file, facts.Index}, std::move(facts)});
    }
}

FaceCatalog::FaceCatalog(std::vector<FontFileFaces> files,
                         std::vector<std::string> fallbackFamilies) {
    for (const std::string& family : fallbackFamilies)
        fallbackFamilies_.push_back(Normalized(family));
    for (FontFileFaces& file : files) {
        for (FaceFacts& facts : file.Faces)
            faces_.push_back({{file.File, facts.Index}, std::move(facts)});
    }
}

std::optional<FaceLocation> FaceCatalog::Match(const std::u32string& text,
                                               const std::string& family, bool bold,
                                               bool italic) const {
    // Distinct characters only, so a repeated one counts once as missing. Spaces and control
    // characters are ignored; a text made up of them is missing nowhere, and the family decides.
    std::set<char32_t> characters;
    for (char32_t c : text) {
        if (c > ' ')
            characters.insert(c);
    }
    const std::string wanted = Normalized(family);

    // Smaller is better, compared in this order: characters missing, not the family, rank among
    // the stand-ins, style distance, place in the catalog.
    using Score = std::tuple<std::size_t, int, std::size_t, int, std::size_t>;
    std::optional<Score> best;
    const Face* chosen = nullptr;
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        const FaceFacts& face = faces_[i].Facts;
        std::size_t missing = 0;
        for (char32_t c : characters) {
            if (!face.Has(c))
                ++missing;
        }
        const auto has = [&face](const std::string& name) {
            return std::find(face.Families.begin(), face.Families.end(), name) !=
                   face.Families.end();
        };
        const int notFamily = has(wanted) ? 0 : 1;
        std::size_t rank = fallbackFamilies_.size();
        for (std::size_t r = 0; r < fallbackFamilies_.size() && notFamily == 1; ++r) {
            if (has(fallbackFamilies_[r])) {
                rank = r;
                break;
            }
        }
        // From 0 to 3, with weight counting more than slant: when bold upright is wanted, a bold
        // italic face scores 1 and a regular upright one 2.
        const int style = (face.Bold != bold ? 2 : 0) + (face.Italic != italic ? 1 : 0);
        const Score score{missing, notFamily, notFamily == 0 ? 0 : rank, style, i};
        if (!best || score < *best) {
            best = score;
            chosen = &faces_[i];
        }
    }
    if (chosen == nullptr)
        return std::nullopt;
    return chosen->Location;
}

}  // namespace inkveil::engine
