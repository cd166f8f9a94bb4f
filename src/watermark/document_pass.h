// What is done to one open document: the section pass and the four operations.
#pragma once

#include <cstdint>
#include <string>

#include "watermark/job_settings.h"
#include "watermark/word.h"

namespace inkveil {

// One section's page, its margins and its free area, in points.
struct SectionMetrics {
    double FreeHeight = 0;
    double FreeWidth = 0;
    double PageHeight = 0;
    double PageWidth = 0;
    double TopMargin = 0, BottomMargin = 0, LeftMargin = 0, RightMargin = 0;
};

// A section's page as its page setup gives it, in points, in the order MeasureSection asks for
// them.
struct PageGeometry {
    double BottomMargin = 0, TopMargin = 0, HeaderDistance = 0, FooterDistance = 0;
    double PageHeight = 0;
    double LeftMargin = 0, RightMargin = 0;
    double PageWidth = 0;
};

// The metrics of that page: its free area is what the margins, the header and the footer leave.
SectionMetrics SectionMetricsOf(const PageGeometry& page);

// The metrics of the section whose page setup it is.
SectionMetrics MeasureSection(word::PageSetup& pageSetup);

// Visits every section of the document in order and applies the job's operation to it. The
// watermarks go into every header that shows on a section's pages, each header once.
// A failing call leaves at once with word::AutomationError.
void ApplyOperation(word::Application& application, word::Document& document,
                    const JobSettings& settings);

// Both watermark operations give the name of the shape they added.
std::string InsertTextWatermark(word::HeaderFooter& header, const SectionMetrics& metrics,
                                const JobSettings& settings);
void RemoveWatermarks(word::Document& document, word::Selection& selection,
                      const JobSettings& settings);
std::string InsertPictureWatermark(word::HeaderFooter& header, const SectionMetrics& metrics,
                                   const JobSettings& settings);
void DeletePicturesBySize(word::Document& document, const JobSettings& settings);

// Word's own names of its watermarks, followed by digits.
inline constexpr const char* kTextWatermarkName = "PowerPlusWaterMarkObject";
inline constexpr const char* kPictureWatermarkName = "WordPictureWatermark";

// A name for a new watermark: the prefix and a number that no other shape is likely to carry.
std::string NewWatermarkName(const std::string& prefix);

// Whether a header or footer shape is a watermark: one of Word's watermark names, WordArt,
// or a picture or drawn shape behind the text. Text boxes, lines, charts and whatever is in
// line with or in front of the text are the user's.
bool IsWatermarkShape(word::Shape& shape);

// Deletes the watermarks anchored in the header.
void RemoveHeaderWatermarks(word::HeaderFooter& header);

// The size of a text watermark whose natural box is naturalWidth by naturalHeight, rotated by
// rotation degrees, centred on the margins. Size mode 0 is the largest whose rotated box lies
// inside the margins; 1 and 2 are half and a quarter of the page's width, made smaller only
// where the rotated box would leave the page.
struct WatermarkSize {
    double Width = 0;
    double Height = 0;
};
WatermarkSize TextWatermarkSize(double naturalWidth, double naturalHeight, double rotation,
                                const SectionMetrics& metrics, TextSize sizeMode);

// The size a picture watermark of natural size naturalWidth by naturalHeight (points) takes on
// a section: the free width for "自动", the page height for "页面大小", else the scale of the
// natural size; the aspect ratio is kept.
WatermarkSize PictureWatermarkSize(double naturalWidth, double naturalHeight,
                                   const SectionMetrics& metrics, const JobSettings& settings);

// Splits a colour value written as decimal text into its red, green and blue bytes;
// a text that is not a number gives -1 for all three.
void ColorToRGB(const std::string& color, std::int16_t& r, std::int16_t& g, std::int16_t& b);

}  // namespace inkveil
