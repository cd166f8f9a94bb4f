#include "watermark/document_pass.h"

namespace inkveil {

void ApplyOperation(word::Application& application, word::Document& document,
                    const JobSettings& settings) {
    const auto sections = document.Sections();
    const int count = sections->Count();
    for (int i = 1; i <= count; ++i) {
        const auto section = sections->Item(i);
        const SectionMetrics metrics = MeasureSection(*section->PageSetup());
        section->Range()->Select();
        // The view now shows the header of the page the selection starts on: the header that
        // applies to the section's first page.
        application.ActiveWindow()->View()->SetSeekView(word::wdSeekCurrentPageHeader);
        const auto selection = application.Selection();
        switch (settings.Operation) {
            case Operation::NoWatermark:
                RemoveWatermarks(document, *selection, settings);
                break;
            case Operation::DeletePicturesBySize:
                DeletePicturesBySize(document, settings);
                break;
            case Operation::TextWatermark:
                InsertTextWatermark(*selection, metrics, settings);
                break;
            case Operation::PictureWatermark:
                InsertPictureWatermark(*section, *selection, metrics, settings);
                break;
            case Operation::None:
                break;
        }
    }
}

}  // namespace inkveil
