// The faces of a set of font files, read with FreeType, and the choice of the face that shows a
// text in a family: where no fontconfig chooses (Windows), the same rules as its choice.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <optional>
#include <string>
#include <vector>

namespace inkveil::engine {

struct FaceLocation {
    std::string File;  // UTF-8 path
    int Index = 0;     // face in a collection (.ttc)
};

// Opens a face of a font file given by its UTF-8 path (on Windows also one that the ANSI code
// page cannot spell). Close it with FT_Done_Face.
FT_Error OpenFaceFile(FT_Library library, const std::string& file, FT_Long index, FT_Face* face);

class FaceCatalog {
  public:
    // Files that FreeType cannot read are left out. fallbackFamilies: the families, best
    // first, that stand in for a family that cannot show a text.
    FaceCatalog(FT_Library library, const std::vector<std::string>& files,
                std::vector<std::string> fallbackFamilies);
    ~FaceCatalog();
    FaceCatalog(const FaceCatalog&) = delete;
    FaceCatalog& operator=(const FaceCatalog&) = delete;

    // The face for the text: one that has every character of the text (or, when none has,
    // the most of them) before one of the family, the family before the stand-ins, and among
    // equals the closest style. A family is found by any of its names (Chinese fonts also
    // carry their Chinese one), ignoring case and spaces. Nothing when the catalog is empty.
    std::optional<FaceLocation> Match(const std::u32string& text, const std::string& family,
                                      bool bold, bool italic) const;

    std::size_t FaceCount() const { return faces_.size(); }

  private:
    struct Face {
        FT_Face Handle = nullptr;
        FaceLocation Location;
        std::vector<std::string> Families;  // normalized names
        bool Bold = false;
        bool Italic = false;
    };

    std::vector<Face> faces_;
    std::vector<std::string> fallbackFamilies_;  // normalized
};

}  // namespace inkveil::engine
