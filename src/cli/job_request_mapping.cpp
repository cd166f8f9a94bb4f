/*
 * Copies the parsed options into a JobRequest, most of them unchanged into its settings, while the
 * scale text and the deletion sizes go beside them as text. Nothing is checked here.
 */
#include "cli/job_request_mapping.h"

namespace inkveil::cli {

JobRequest MakeJobRequest(const CliOptions& options, const std::string& logPath) {
    JobRequest request;
    JobSettings& settings = request.settings;
    settings.Operation = options.Operation;
    settings.WatermarkText = options.WatermarkText;
    settings.FontName = options.FontName;
    settings.SizeMode = options.SizeMode;
    settings.TextColor = options.TextColor;
    settings.SemiTransparent = options.SemiTransparent;
    settings.Layout = options.Horizontal ? Layout::Horizontal : Layout::Diagonal;
    settings.PicturePath = options.PicturePath;
    settings.ScaleChoice = options.ScaleChoice;
    settings.ScalePercent = options.ScalePercent;
    settings.Washout = options.Washout;
    settings.ClearPictures = options.ClearPictures;
    settings.ClearTextEffects = options.ClearTextEffects;
    settings.ClearAllHeaderShapes = options.AllHeaderShapes;
    settings.ReplaceWatermarks = options.Replace;
    settings.LogPath = logPath;
    // The choice's numeric value is the index, so ScaleTexts must keep the order of the
    // enumeration: value 0 takes the first text. A value past the end makes at() throw.
    request.ScaleText = ScaleTexts().at(static_cast<std::size_t>(options.ScaleChoice));
    request.DeleteWidthText = options.DeleteWidthText;
    request.DeleteHeightText = options.DeleteHeightText;
    return request;
}

}  // namespace inkveil::cli
