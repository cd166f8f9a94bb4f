/*
 * Converts documents by running LibreOffice without a window and judging each input by the file it
 * leaves, not by what the program reports. Convert() hands all inputs to one run through RunOnce()
 * and then retries those without output in ever smaller groups, so that one bad document does not
 * cost the others their result. Messages are collected only to explain a failure. Results keep the
 * order of the inputs.
 */
#include "libreoffice/converter.h"

#include <filesystem>
#include <system_error>

#include "libreoffice/file_url.h"
#include "platform/program_run.h"
#include "platform/utf8.h"

namespace inkveil::libreoffice {
namespace {

namespace fs = std::filesystem;
using platform::PathFromUtf8;
using platform::Utf8FromPath;

// Whatever the documents, a run that takes longer has hung (a dialog nobody sees, a loop).
constexpr auto kTimeoutPerRun = std::chrono::seconds(90);
// A run with 3 documents may take 90 + 3 * 30 = 180 seconds.
constexpr auto kTimeoutPerDocument = std::chrono::seconds(30);

// The carriage return is among the characters removed, so lines ending in "\r\n" come out bare
// after a split at "\n".
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// LibreOffice's messages without the lines that say what it converted and without its remarks
// about Java, which it never needs for this.
std::string WhatItSaid(const std::string& output) {
    // The remaining lines are joined into one: "Error: x" and "Error: y" become "Error: x；Error:
    // y". Output made up only of skipped lines gives empty text, which lets Convert() fall back on
    // its own wording.
    std::string said;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        const std::string line = Trimmed(output.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.starts_with("convert ") ||
            line.find("javaldx") != std::string::npos ||
            line.find("java may not function") != std::string::npos) {
            continue;
        }
        if (!said.empty()) {
            said += "；";
        }
        said += line;
    }
    return said;
}

// On Windows soffice.exe shows no output; soffice.com, beside it, is its console twin.
std::string ConsoleProgram(const std::string& soffice) {
#ifdef _WIN32
    const fs::path program = PathFromUtf8(soffice);
    if (program.extension() == ".exe" || program.extension() == ".EXE") {
        fs::path console = program;
        console.replace_extension(".com");
        std::error_code error;
        // The console program is taken only if it exists as a file; otherwise the given path is
        // kept.
        if (fs::is_regular_file(console, error)) {
            return Utf8FromPath(console);
        }
    }
#endif
    return soffice;
}

}  // namespace

Converter::Converter(std::string soffice, std::string profileFolder)
    : soffice_(ConsoleProgram(soffice)), profileFolder_(std::move(profileFolder)) {}

Converter::RunOutcome Converter::RunOnce(const std::vector<std::string>& inputs,
                                         const std::string& inputFilter, const std::string& target,
                                         const std::string& outFolder) {
    // With its own profile folder the run does not join an office instance that uses another
    // profile, nor touch that profile's settings.
    std::vector<std::string> arguments{"-env:UserInstallation=" + FileUrl(profileFolder_),
                                       "--headless",
                                       "--invisible",
                                       "--nologo",
                                       "--nodefault",
                                       "--norestore",
                                       "--nolockcheck",
                                       "--infilter=" + inputFilter,
                                       "--convert-to",
                                       target,
                                       "--outdir",
                                       outFolder};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    platform::ProgramOptions options;
    options.Timeout = std::chrono::duration_cast<std::chrono::milliseconds>(
        kTimeoutPerRun + kTimeoutPerDocument * static_cast<int>(inputs.size()));
#ifndef _WIN32
    // No display is needed, nor looked for.
    options.Environment = {{"SAL_USE_VCLPLUGIN", "svp"}};
#endif
    ++runs_;
    const platform::ProgramRun run = platform::RunProgram(soffice_, arguments, options);
    RunOutcome outcome;
    outcome.Said = WhatItSaid(run.Output);
    // A program that ended by itself leaves Problem empty, even if it converted nothing; Convert()
    // finds that out from the missing file.
    if (!run.Started) {
        outcome.Problem = "无法启动 LibreOffice（" + soffice_ + "）";
    } else if (run.TimedOut) {
        outcome.Problem =
            "LibreOffice 在 " +
            std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(options.Timeout).count()) +
            " 秒内没有完成转换，已被结束";
    }
    return outcome;
}

std::vector<ConversionResult> Converter::Convert(const std::vector<std::string>& inputs,
                                                 const std::string& inputFilter,
                                                 const std::string& target,
                                                 const std::string& outFolder) {
    std::vector<ConversionResult> results(inputs.size());
    // The target may name an export filter after a colon: "pdf:writer_pdf_Export" gives "pdf".
    // Without a colon find() returns npos and the whole text is kept.
    const std::string extension = target.substr(0, target.find(':'));
    const auto outputOf = [&](std::size_t i) {
        // stem() drops only the last extension, and the new one is appended as text: "a.b.doc"
        // becomes "a.b.pdf", where replace_extension() on the stem would give "a.pdf". Inputs of
        // one call need different stems, since the folder plays no part in the output name.
        fs::path output = PathFromUtf8(outFolder) / PathFromUtf8(inputs[i]).stem();
        output += "." + extension;
        return output;
    };
    // What an earlier run left is never taken for a result of this one.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::error_code error;
        fs::remove(outputOf(i), error);
    }
    const auto converted = [&](std::size_t i) {
        std::error_code error;
        const fs::path output = outputOf(i);
        // An empty file counts as a failure. The final error test is needed because file_size()
        // returns the largest value on failure, which would pass as greater than 0.
        return fs::is_regular_file(output, error) && fs::file_size(output, error) > 0 && !error;
    };
    const auto reason = [](const RunOutcome& outcome) {
        if (!outcome.Problem.empty()) {
            return outcome.Said.empty() ? outcome.Problem : outcome.Problem + "：" + outcome.Said;
        }
        return outcome.Said.empty() ? std::string("LibreOffice 没有写出转换结果") : outcome.Said;
    };

    std::vector<std::size_t> pending(inputs.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        pending[i] = i;
    }
    // Each round either ends the loop or shortens pending, so it terminates. If b among a, b and c
    // stops the program after a is written, the runs are a b c, then b c, then b alone, then c:
    // four runs, with a problem recorded for b only.
    while (!pending.empty()) {
        std::vector<std::string> batch;
        for (const std::size_t i : pending) {
            batch.push_back(inputs[i]);
        }
        const RunOutcome outcome = RunOnce(batch, inputFilter, target, outFolder);
        std::vector<std::size_t> failed;
        for (const std::size_t i : pending) {
            if (converted(i)) {
                // i is the position in inputs, not in the batch, so a retried document still fills
                // its own result.
                results[i].Output = Utf8FromPath(outputOf(i));
            } else {
                failed.push_back(i);
            }
        }
        if (failed.empty()) {
            break;
        }
        // This document has just been run by itself, so another try would only repeat the same
        // run.
        if (pending.size() == 1) {
            results[pending.front()].Problem = reason(outcome);
            break;
        }
        if (failed.size() == pending.size()) {
            // Nothing came out: the first one, at least, is the trouble. It is tried on its own,
            // the others again without it.
            const std::size_t first = failed.front();
            const RunOutcome alone = RunOnce({inputs[first]}, inputFilter, target, outFolder);
            if (converted(first)) {
                results[first].Output = Utf8FromPath(outputOf(first));
            } else {
                results[first].Problem = reason(alone);
            }
            // Taken out whether or not the lone run succeeded, as its result is settled either
            // way. At least one other remains, because a single pending document has already left
            // the loop.
            failed.erase(failed.begin());
        }
        pending = std::move(failed);
    }
    return results;
}

}  // namespace inkveil::libreoffice
