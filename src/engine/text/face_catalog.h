// The faces of a set of font files, read with FreeType, and the choice of the face that shows a
// text in a family: where no fontconfig chooses (Windows), the same rules as its choice.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace inkveil::engine {

struct FaceLocation {
    std::string File;  // UTF-8 path
    int Index = 0;     // face in a collection (.ttc)
};

// Opens a face of a font file given by its UTF-8 path (on Windows also one that the ANSI code
// page cannot spell). Close it with FT_Done_Face.
FT_Error OpenFaceFile(FT_Library library, const std::string& file, FT_Long index, FT_Face* face);

// What the catalog knows of a face: read from its file once, then matched without the file.
struct FaceFacts {
    int Index = 0;                      // in its file
    std::vector<std::string> Families;  // normalized names
    bool Bold = false;
    bool Italic = false;
    // The characters (up to U+10FFFF) the face has a glyph for, as ranges of first and last,
    // ascending and apart.
    std::vector<std::pair<char32_t, char32_t>> Characters;

    bool Has(char32_t c) const;
    bool operator==(const FaceFacts&) const = default;
};

// The faces of a font file that the catalog offers (the scalable ones), in their order in it.
struct FontFileFaces {
    std::string File;  // UTF-8 path
    std::vector<FaceFacts> Faces;
    bool operator==(const FontFileFaces&) const = default;
};

// The scalable faces of a font file; none when FreeType cannot read it.
std::vector<FaceFacts> ReadFaceFacts(FT_Library library, const std::string& file);

class FaceCatalog {
  public:
    // The faces of files, read now. Files that FreeType cannot read are left out.
    // fallbackFamilies: the families, best first, that stand in for a family that cannot show
    // a text.
    FaceCatalog(FT_Library library, const std::vector<std::string>& files,
                std::vector<std::string> fallbackFamilies);
    // The faces of files read before (see kept_catalog.h), in the order given.
    FaceCatalog(std::vector<FontFileFaces> files, std::vector<std::string> fallbackFamilies);

    // The face for the text: one that has every character of the text (or, when none has,
    // the most of them) before one of the family, the family before the stand-ins, and among
    // equals the closest style. A family is found by any of its names (Chinese fonts also
    // carry their Chinese one), ignoring case and spaces. Nothing when the catalog is empty.
    std::optional<FaceLocation> Match(const std::u32string& text, const std::string& family,
                                      bool bold, bool italic) const;

    std::size_t FaceCount() const { return faces_.size(); }

  private:
    struct Face {
        FaceLocation Location;
        FaceFacts Facts;
    };

    std::vector<Face> faces_;
    std::vector<std::string> fallbackFamilies_;  // normalized
};

}  // namespace inkveil::engine
