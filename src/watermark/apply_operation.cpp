#include <array>
#include <set>
#include <string>

#include "watermark/document_pass.h"

namespace inkveil {

namespace {

// The headers a section can show, in the order they are given their watermark: the first
// page's (with a distinct first page), the even pages' (with distinct odd and even pages)
// and the primary one, which every section has.
constexpr std::array<int, 3> kHeaderKinds = {
    word::wdHeaderFooterFirstPage, word::wdHeaderFooterEvenPages, word::wdHeaderFooterPrimary};

// Whether the header of each kind that the current section shows already has the job's
// watermark: a header linked to the previous section's is that same header.
class HeadersDone {
  public:
    bool& operator[](int kind) { return done_.at(static_cast<std::size_t>(kind - 1)); }

  private:
    std::array<bool, 3> done_{};
};

// Whether the header holds a watermark this pass made: one part that two headers share (a file
// may refer to one part as both the first-page and the primary header) gets one watermark.
bool HoldsOneOf(word::HeaderFooter& header, const std::set<std::string>& made) {
    if (made.empty()) {
        return false;
    }
    const auto shapes = header.Range()->ShapeRange();
    for (int i = 1; i <= shapes->Count(); ++i) {
        if (made.count(shapes->Item(i)->Name()) != 0) {
            return true;
        }
    }
    return false;
}

void WatermarkShownHeaders(word::Section& section, int index, const SectionMetrics& metrics,
                           const JobSettings& settings, HeadersDone& done,
                           std::set<std::string>& made) {
    const auto headers = section.Headers();
    for (const int kind : kHeaderKinds) {
        const auto header = headers->Item(kind);
        if (index == 1 || !header->LinkToPrevious()) {
            done[kind] = false;  // a header of the section's own
        }
        // A header that is not shown is left alone, even when a later section shows it: that
        // section sizes its watermark.
        if (done[kind] || !header->Exists()) {
            continue;
        }
        done[kind] = true;
        if (HoldsOneOf(*header, made)) {
            continue;
        }
        if (settings.ReplaceWatermarks) {
            RemoveHeaderWatermarks(*header);
        }
        made.insert(settings.Operation == Operation::AddTextWatermark
                        ? InsertTextWatermark(*header, metrics, settings)
                        : InsertPictureWatermark(*header, metrics, settings));
    }
}

}  // namespace

void ApplyOperation(word::Application& application, word::Document& document,
                    const JobSettings& settings) {
    const auto sections = document.Sections();
    const int count = sections->Count();
    HeadersDone done;
    std::set<std::string> made;  // the names of the watermarks this pass added
    for (int i = 1; i <= count; ++i) {
        const auto section = sections->Item(i);
        const SectionMetrics metrics = MeasureSection(*section->PageSetup());
        section->Range()->Select();
        // The view now shows the header of the page the selection starts on: the header that
        // applies to the section's first page.
        application.ActiveWindow()->View()->SetSeekView(word::wdSeekCurrentPageHeader);
        const auto selection = application.Selection();
        switch (settings.Operation) {
            case Operation::RemoveWatermarks:
                RemoveWatermarks(document, *selection, settings);
                break;
            case Operation::DeletePicturesBySize:
                DeletePicturesBySize(document, settings);
                break;
            case Operation::AddTextWatermark:
            case Operation::AddPictureWatermark:
                WatermarkShownHeaders(*section, i, metrics, settings, done, made);
                break;
            case Operation::None:
                break;
        }
    }
}

}  // namespace inkveil
