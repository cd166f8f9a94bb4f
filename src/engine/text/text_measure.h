// The size of a line of text in a font, measured with FreeType in the face fontconfig picks
// (on Windows: the face the catalog of the installed fonts picks by the same rules).
#pragma once

#include <optional>
#include <string>

namespace inkveil::engine {

struct TextExtent {
    double Width = 0;   // points: the advances of the characters
    double Height = 0;  // points: ascent plus descent of the face
};

// The face is the best match for the family that covers the text's characters, so a family
// that is not installed falls back to a face that can show the text. Safe to call from
// several threads. Without any usable face, the extent is estimated (a full em for wide
// characters, half an em for others, 1.2 em high).
TextExtent MeasureText(const std::string& utf8, const std::string& family, double size, bool bold,
                       bool italic);

// The file of the face the text is measured in; nothing when no face is offered.
std::optional<std::string> FaceFileFor(const std::string& utf8, const std::string& family,
                                       bool bold, bool italic);

}  // namespace inkveil::engine
