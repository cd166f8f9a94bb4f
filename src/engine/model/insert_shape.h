// Inserting the engine's own shapes at the start of a story's first paragraph, in a run of
// their own, so the story gains no line.
#pragma once

#include <string>

#include "engine/model/story.h"

namespace inkveil::engine {

struct TextEffectRequest {
    std::string Text, FontName;
    double FontSize = 0;
    bool Bold = false, Italic = false;
    double Left = 0, Top = 0;
};

// A VML WordArt shape (shape type 136) at its natural size: the text's advance in the font by
// the font size, a font size more for each further line.
ShapeHandle InsertTextEffect(Story& story, const TextEffectRequest& request);

// A floating picture of the image the relationship names, at its natural size: VML in a
// header or footer, as Word writes its picture watermarks, DrawingML in the body. The title
// is what the VML picture shows as its name.
ShapeHandle InsertPicture(Story& story, const std::string& relationshipId,
                          const std::string& pictureName, const std::string& title, double width,
                          double height);

}  // namespace inkveil::engine
