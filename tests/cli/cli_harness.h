// Running the real `inkveil` executable on real files in a scratch folder, and looking into the
// documents it wrote.
#pragma once

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace inkveil::testing {

struct CliRun {
    int Status = -1;
    std::string Out;
    std::string Err;
    long PeakMemoryKib = 0;  // the most resident memory the run took
};

// Runs inkveil with args in folder (its working folder), stdin empty, stderr not a terminal;
// with interruptWhen, sends it interruptSignal as soon as that holds (asked every few
// milliseconds).
CliRun RunInkveil(const std::vector<std::string>& args, const std::filesystem::path& folder,
                  const std::function<bool()>& interruptWhen = {}, int interruptSignal = SIGINT);
// The same with stderr on a terminal (a pseudo-terminal whose output is Err).
CliRun RunInkveilOnTerminal(const std::vector<std::string>& args,
                            const std::filesystem::path& folder);

// The bundled sample documents and pictures.
std::filesystem::path SamplesFolder();
// Copies a sample document to target, making its folders.
void CopySample(const std::string& sample, const std::filesystem::path& target);

// The text of the package's parts whose names start with prefix, joined.
std::string PartsText(const std::filesystem::path& docx, const std::string& prefix);
// Replaces (or adds) one entry of the package, deflated.
void ReplacePart(const std::filesystem::path& docx, const std::string& name,
                 const std::string& bytes);
// The number of package entries whose names start with prefix.
int CountParts(const std::filesystem::path& docx, const std::string& prefix);
// How often needle occurs in haystack.
int Occurrences(const std::string& haystack, const std::string& needle);

// The log lines without their date and time, for comparing runs.
std::vector<std::string> LinesAfterTab(const std::string& text);

}  // namespace inkveil::testing
