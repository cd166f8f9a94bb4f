/*
 * Names new watermarks and finds and deletes existing ones. IsWatermarkShape is the test both
 * removals share: RemoveHeaderWatermarks applies it to the shapes anchored in one header, while
 * RemoveWatermarks applies it to those of all headers and footers and can then clear pictures and
 * WordArt from the document's own shapes. A name built by NewWatermarkName from either watermark
 * prefix passes that test by its name alone.
 */
#include <random>
#include <string_view>

#include "watermark/document_pass.h"

namespace inkveil {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// The generator is seeded once per thread and then kept, so threads share no state. The name is
// not checked against the document's shapes.
std::string NewWatermarkName(const std::string& prefix) {
    // Word numbers its watermarks with eight or nine digits drawn at random.
    static thread_local std::mt19937 numbers{std::random_device{}()};
    std::uniform_int_distribution<int> digits(10000000, 999999999);
    return prefix + std::to_string(digits(numbers));
}

bool IsWatermarkShape(word::Shape& shape) {
    const std::string name = shape.Name();
    if (StartsWith(name, kTextWatermarkName) || StartsWith(name, kPictureWatermarkName)) {
        return true;
    }
    const int type = shape.Type();
    if (type == word::msoTextEffect) {
        return true;
    }
    // These types count only behind the text, so the wrapping is asked for only once the type has
    // matched.
    const bool picture = type == word::msoPicture || type == word::msoLinkedPicture;
    const bool drawn = type == word::msoAutoShape || type == word::msoGroup;
    return (picture || drawn) && shape.WrapFormat()->Type() == word::wdWrapBehind;
}

void RemoveHeaderWatermarks(word::HeaderFooter& header) {
    const auto shapes = header.Range()->ShapeRange();
    // Counting down keeps the remaining indexes valid: deleting item 3 of 5 moves only items 4 and
    // 5, already visited.
    for (int i = shapes->Count(); i >= 1; --i) {
        if (IsWatermarkShape(*shapes->Item(i))) {
            shapes->Item(i)->Delete();
        }
    }
}

void RemoveWatermarks(word::Document& document, word::Selection& selection,
                      const JobSettings& settings) {
    document.Background()->Fill()->SetVisible(false);

    // The collection reached through a header holds the shapes of every header and footer.
    const auto headerShapes = selection.HeaderFooter()->Shapes();
    for (int i = headerShapes->Count(); i >= 1; --i) {
        if (!settings.ClearAllHeaderShapes && !IsWatermarkShape(*headerShapes->Item(i))) {
            continue;
        }
        // The selection deletes whatever is selected, so Select must come first.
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
