#include "watermark/document_pass.h"

namespace inkveil {

void RemoveWatermarks(word::Document& document, word::Selection& selection,
                      const JobSettings& settings) {
    document.Background()->Fill()->SetVisible(false);

    // The collection reached through a header holds the shapes of every header and footer.
    const auto headerShapes = selection.HeaderFooter()->Shapes();
    for (int i = headerShapes->Count(); i >= 1; --i) {
        headerShapes->Item(i)->Select();
        selection.Delete();
    }

    if (!settings.ClearPictures && !settings.ClearTextEffects) {
        return;
    }
    const auto shapes = document.Shapes();
    for (int i = shapes->Count(); i >= 1; --i) {
        const int type = shapes->Item(i)->Type();
        if ((type == word::msoPicture && settings.ClearPictures) ||
            (type == word::msoTextEffect && settings.ClearTextEffects)) {
            shapes->Item(i)->Delete();
        }
    }
    const auto inlineShapes = document.InlineShapes();
    for (int i = inlineShapes->Count(); i >= 1; --i) {
        if (settings.ClearPictures && inlineShapes->Item(i)->Type() == word::wdInlineShapePicture) {
            inlineShapes->Item(i)->Delete();
        }
    }
}

}  // namespace inkveil
