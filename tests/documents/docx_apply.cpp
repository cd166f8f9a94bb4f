// Runs one job on a copy of a document with the built-in engine, for the rendering tests.
//
//   docx_apply OPERATION INPUT OUTPUT [KEY=VALUE...]
//
// OPERATION is text, picture, remove or delete; the keys set the job's fields: text, font,
// size, color, semi, layout (horizontal, diagonal), picture, scale, percent, washout,
// clear-pictures, clear-text-effects, all-header-shapes, replace, width-cm, height-cm.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "document_run.h"
#include "watermark/job_settings.h"
#include "watermark/word.h"

namespace {

using inkveil::JobSettings;

// Any other spelling, "TRUE" and "on" among them, reads as false and is not reported.
bool Flag(const std::string& value) {
    return value == "1" || value == "true" || value == "yes";
}

// Returns false for an unknown key only. A number that cannot be read or does not fit makes the
// std::sto functions throw invalid_argument or out_of_range, both logic_error, which main catches.
bool SetField(JobSettings& job, const std::string& key, const std::string& value) {
    if (key == "text") {
        job.WatermarkText = value;
    } else if (key == "font") {
        job.FontName = value;
    } else if (key == "size") {
        // The value is the number of a TextSize enumerator, cast without a check.
        job.SizeMode = static_cast<inkveil::TextSize>(std::stoi(value));
    } else if (key == "color") {
        // Base 0 takes the base from the prefix: "0xFF" and "255" give the same color, while a
        // leading zero means octal.
        job.TextColor = static_cast<std::uint32_t>(std::stoul(value, nullptr, 0));
    } else if (key == "semi") {
        job.SemiTransparent = Flag(value);
    } else if (key == "layout") {
        // Every value but "horizontal" selects the diagonal layout.
        job.Layout =
            value == "horizontal" ? inkveil::Layout::Horizontal : inkveil::Layout::Diagonal;
    } else if (key == "picture") {
        job.PicturePath = value;
    } else if (key == "scale") {
        job.ScaleChoice = std::stoi(value);
    } else if (key == "percent") {
        // The percentage stays text here, so a malformed one is not caught while the arguments are
        // read.
        job.ScalePercent = value;
    } else if (key == "washout") {
        job.Washout = Flag(value);
    } else if (key == "clear-pictures") {
        job.ClearPictures = Flag(value);
    } else if (key == "clear-text-effects") {
        job.ClearTextEffects = Flag(value);
    } else if (key == "all-header-shapes") {
        job.ClearAllHeaderShapes = Flag(value);
    } else if (key == "replace") {
        job.ReplaceWatermarks = Flag(value);
    } else if (key == "width-cm") {
        job.DeleteWidthCm = std::stof(value);
    } else if (key == "height-cm") {
        job.DeleteHeightCm = std::stof(value);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::map<std::string, inkveil::Operation> operations = {
        {"text", inkveil::Operation::AddTextWatermark},
        {"picture", inkveil::Operation::AddPictureWatermark},
        {"remove", inkveil::Operation::RemoveWatermarks},
        {"delete", inkveil::Operation::DeletePicturesBySize}};
    // The count is tested first, so argv[1] is read only when it exists. The lookup here also
    // guarantees that operations.at below finds its key.
    if (argc < 4 || operations.count(argv[1]) == 0) {
        std::cerr << "usage: docx_apply text|picture|remove|delete INPUT OUTPUT [KEY=VALUE...]\n";
        return 2;
    }
    JobSettings job;
    job.Operation = operations.at(argv[1]);
    for (int i = 4; i < argc; ++i) {
        const std::string argument = argv[i];
        // The first equals sign splits the argument, so a value may contain more of them: text=a=b
        // sets the text to "a=b".
        const auto equals = argument.find('=');
        try {
            // The npos test has to come first: without an equals sign there is no key to cut out.
            if (equals == std::string::npos ||
                !SetField(job, argument.substr(0, equals), argument.substr(equals + 1))) {
                std::cerr << "docx_apply: unknown setting " << argument << "\n";
                return 2;
            }
        } catch (const std::logic_error&) {
            std::cerr << "docx_apply: bad value in " << argument << "\n";
            return 2;
        }
    }
    // The files are touched only after every setting has been read, so a bad command line leaves
    // OUTPUT as it was. Exit status 2 means a bad command line, 1 a failure with the files or the
    // engine.
    try {
        // The job runs on the copy in place, so INPUT is only read. An earlier OUTPUT is replaced.
        std::filesystem::copy_file(argv[2], argv[3],
                                   std::filesystem::copy_options::overwrite_existing);
        inkveil::testing::ApplyAndSave(argv[3], job);
    } catch (const inkveil::word::AutomationError& error) {
        std::cerr << "docx_apply: " << argv[2] << ": " << error.what() << "\n";
        return 1;
    } catch (const std::filesystem::filesystem_error& error) {
        std::cerr << "docx_apply: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
