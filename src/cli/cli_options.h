// What the command line asks for, read from its arguments.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "watermark/job_settings.h"

namespace inkveil::cli {

enum class EngineChoice { Auto, Builtin, LibreOffice, Word };

struct CliOptions {
    inkveil::Operation Operation = inkveil::Operation::None;

    // Text watermark.
    std::string WatermarkText;
    std::string FontName = "宋体";
    TextSize SizeMode = TextSize::WholePage;
    std::uint32_t TextColor = kDefaultTextColor;  // red in the lowest byte
    bool SemiTransparent = true;
    bool Horizontal = false;

    // Picture watermark.
    std::string PicturePath;
    int ScaleChoice = kScaleAuto;
    std::string ScalePercent;  // only with the custom scale
    bool Washout = true;

    // Both watermarks.
    bool Replace = false;

    // Removal.
    bool ClearPictures = false;
    bool ClearTextEffects = false;
    bool AllHeaderShapes = false;

    // Deletion by size, as given.
    std::string DeleteWidthText;
    std::string DeleteHeightText;

    std::vector<std::string> Paths;
    bool Recursive = false;
    std::optional<std::string> LogPath;
    unsigned Jobs = 0;  // 0: one per core
    std::optional<std::string> OutputDir;
    bool DryRun = false;
    EngineChoice Engine = EngineChoice::Auto;
    std::optional<std::string> Soffice;  // LibreOffice's program, as named
    bool ToDocx = false;                 // .doc documents are written as .docx beside them
    bool Quiet = false;
};

struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
    std::string Message;
};

using ParseResult = std::variant<CliOptions, ShowHelp, ShowVersion, UsageError>;

// args are the arguments after the program name.
ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The help text, ending with a line end.
std::string HelpText();

// The texts of the scale list, in its order.
const std::vector<std::string>& ScaleTexts();

}  // namespace inkveil::cli
