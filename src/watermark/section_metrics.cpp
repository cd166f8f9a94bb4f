#include "watermark/document_pass.h"

namespace inkveil {

SectionMetrics MeasureSection(word::PageSetup& pageSetup) {
    const double bottom = pageSetup.BottomMargin();
    const double top = pageSetup.TopMargin();
    const double header = pageSetup.HeaderDistance();
    const double footer = pageSetup.FooterDistance();
    const double pageHeight = pageSetup.PageHeight();
    const double left = pageSetup.LeftMargin();
    const double right = pageSetup.RightMargin();
    const double pageWidth = pageSetup.PageWidth();

    SectionMetrics metrics;
    metrics.PageHeight = pageHeight;
    metrics.PageWidth = pageWidth;
    metrics.TopMargin = top;
    metrics.BottomMargin = bottom;
    metrics.LeftMargin = left;
    metrics.RightMargin = right;
    // A free height of exactly 0 stays 0; a free width of 0 falls back to the page width. The two
    // differ on purpose: kept so that existing users' documents come out as before.
    metrics.FreeHeight = pageHeight - bottom - top - header - footer;
    if (metrics.FreeHeight < 0) {
        metrics.FreeHeight = pageHeight;
    }
    metrics.FreeWidth = pageWidth - left - right;
    if (metrics.FreeWidth <= 0) {
        metrics.FreeWidth = pageWidth;
    }
    return metrics;
}

}  // namespace inkveil
