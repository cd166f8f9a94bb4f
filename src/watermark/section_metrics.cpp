#include "watermark/document_pass.h"

namespace inkveil {

SectionMetrics SectionMetricsOf(const PageGeometry& page) {
    // A free height of exactly 0 stays 0; a free width of 0 falls back to the page width. The two
    // differ on purpose: kept so that existing users' documents come out as before.
    double freeHeight = page.PageHeight - page.BottomMargin - page.TopMargin - page.HeaderDistance -
                        page.FooterDistance;
    if (freeHeight < 0) {
        freeHeight = page.PageHeight;
    }
    double freeWidth = page.PageWidth - page.LeftMargin - page.RightMargin;
    if (freeWidth <= 0) {
        freeWidth = page.PageWidth;
    }
    return {.FreeHeight = freeHeight,
            .FreeWidth = freeWidth,
            .PageHeight = page.PageHeight,
            .PageWidth = page.PageWidth,
            .TopMargin = page.TopMargin,
            .BottomMargin = page.BottomMargin,
            .LeftMargin = page.LeftMargin,
            .RightMargin = page.RightMargin};
}

SectionMetrics MeasureSection(word::PageSetup& pageSetup) {
    // A braced list is evaluated in order: the calls into the word processor are made in the
    // order of PageGeometry's members.
    return SectionMetricsOf({.BottomMargin = pageSetup.BottomMargin(),
                             .TopMargin = pageSetup.TopMargin(),
                             .HeaderDistance = pageSetup.HeaderDistance(),
                             .FooterDistance = pageSetup.FooterDistance(),
                             .PageHeight = pageSetup.PageHeight(),
                             .LeftMargin = pageSetup.LeftMargin(),
                             .RightMargin = pageSetup.RightMargin(),
                             .PageWidth = pageSetup.PageWidth()});
}

}  // namespace inkveil
