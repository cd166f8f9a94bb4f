// What is done to one open document: the section pass and the four operations.
#pragma once

#include <cstdint>
#include <string>

#include "watermark/job_settings.h"
#include "watermark/word.h"

namespace inkveil {

// One section's page and free area, in points.
struct SectionMetrics {
    double FreeHeight = 0;
    double FreeWidth = 0;
    double PageHeight = 0;
    double PageWidth = 0;
};

SectionMetrics MeasureSection(word::PageSetup& pageSetup);

// Visits every section of the document in order and applies the job's operation to it.
// A failing call leaves at once with word::AutomationError.
void ApplyOperation(word::Application& application, word::Document& document,
                    const JobSettings& settings);

void InsertTextWatermark(word::Selection& selection, const SectionMetrics& metrics,
                         const JobSettings& settings);
void RemoveWatermarks(word::Document& document, word::Selection& selection,
                      const JobSettings& settings);
void InsertPictureWatermark(word::Section& section, word::Selection& selection,
                            const SectionMetrics& metrics, const JobSettings& settings);
void DeletePicturesBySize(word::Document& document, const JobSettings& settings);

// Splits a colour value written as decimal text into its red, green and blue bytes;
// a text that is not a number gives -1 for all three.
void ColorToRGB(const std::string& color, std::int16_t& r, std::int16_t& g, std::int16_t& b);

}  // namespace inkveil
