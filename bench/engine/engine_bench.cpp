// The engine against the floor: per document, the time of a watermark job next to the time
// of reading and rewriting the same package unchanged, and the peak memory of one job.
//
//   engine_bench [--repetitions N] CORPUS_DIR
//   engine_bench --peak JOB FILE PICTURE     one job in this process; prints its max RSS (KiB)
//
// JOB is idle (the engine created, nothing opened), rewrite, copy, text, picture or remove.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/builtin_engine.h"
#include "package_floor.h"
#include "watermark/document_pass.h"
#include "watermark/job_settings.h"
#include "watermark/word.h"

namespace fs = std::filesystem;

namespace {

using Job = std::function<void(const fs::path& file)>;

// A job brings up an engine of its own and quits it, so a time measured around this call includes
// the engine's start-up as well as the open, the operation and the close. MedianMs and PeakKib
// hand in a copy, which keeps the corpus document out of the job's reach.
void RunEngineJob(const fs::path& file, const inkveil::JobSettings& settings) {
    const auto application =
        inkveil::engine::MakeBuiltinEngineFactory()->Create(inkveil::word::kWordProgId);
    const auto document = application->Documents()->Open(file.string(), "");
    inkveil::ApplyOperation(*application, *document, settings);
    document->SetPassword("");
    document->Close(true);
    application->Quit();
}

// The keys are the job names used by the lists in BenchMode and by --peak on the command line, so
// a renamed key has to change there too: BenchMode looks its jobs up with at(), which throws for a
// missing name. The lambdas capture the settings by value because the map outlives these local
// variables.
std::map<std::string, Job> Jobs(const fs::path& picture) {
    inkveil::JobSettings text;
    text.Operation = inkveil::Operation::AddTextWatermark;
    inkveil::JobSettings image;
    image.Operation = inkveil::Operation::AddPictureWatermark;
    image.PicturePath = picture.string();
    inkveil::JobSettings removal;
    removal.Operation = inkveil::Operation::RemoveWatermarks;
    removal.ClearPictures = true;
    return {
        {"idle",
         [](const fs::path&) {
             // Creates and quits the engine without touching the file, which gives the baseline
             // that BenchMode subtracts from the peaks of the other jobs.
             inkveil::engine::MakeBuiltinEngineFactory()
                 ->Create(inkveil::word::kWordProgId)
                 ->Quit();
         }},
        {"rewrite", inkveil::bench::RewritePackage},
        {"copy", inkveil::bench::CopyPackage},
        {"text", [text](const fs::path& file) { RunEngineJob(file, text); }},
        {"picture", [image](const fs::path& file) { RunEngineJob(file, image); }},
        {"remove", [removal](const fs::path& file) { RunEngineJob(file, removal); }},
    };
}

// Median wall time in milliseconds of the job on fresh copies of the document.
double MedianMs(const Job& job, const fs::path& document, const fs::path& work, int repetitions) {
    // Needs at least one repetition, since the last line indexes into the vector; main raises a
    // smaller number to 1.
    std::vector<double> times;
    const fs::path copy = work / document.filename();
    for (int i = 0; i < repetitions; ++i) {
        // The copy is renewed before each run, so no run starts from the result of the one before,
        // and it is made before the clock starts, so its cost isn't counted.
        fs::copy_file(document, copy, fs::copy_options::overwrite_existing);
        const auto start = std::chrono::steady_clock::now();
        job(copy);
        const auto stop = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(times.begin(), times.end());
    // With 5 runs this is index 2, the middle one; with an even number, such as 4, it is also
    // index 2, the upper of the two middle times.
    return times[times.size() / 2];
}

// The figure is the high-water mark of the whole process and doesn't fall when memory is freed, so
// two jobs in one process couldn't be told apart. Linux gives it in KiB.
long MaxRssKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs one job in a process of its own and returns that process's peak resident memory.
long PeakKib(const std::string& self, const std::string& job, const fs::path& document,
             const fs::path& work, const fs::path& picture) {
    // The prefix keeps this copy apart from the one MedianMs makes in the same folder.
    const fs::path copy = work / ("peak-" + document.filename().string());
    fs::copy_file(document, copy, fs::copy_options::overwrite_existing);
    // The command goes through the shell, so the paths are quoted to keep one with spaces a single
    // argument. The job name comes from the fixed list in BenchMode and needs no quotes.
    const std::string command =
        "'" + self + "' --peak " + job + " '" + copy.string() + "' '" + picture.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    long kib = -1;
    if (pipe != nullptr) {
        // The child prints its peak as the only thing on standard output. A child that fails
        // prints no number there, and the result is then -1.
        if (std::fscanf(pipe, "%ld", &kib) != 1) {
            kib = -1;
        }
        ::pclose(pipe);
    }
    return kib;
}

// The child side of PeakKib. Errors go to standard error, which leaves standard output to the
// number that the parent parses.
int PeakMode(const std::string& job, const fs::path& file, const fs::path& picture) {
    const auto jobs = Jobs(picture);
    const auto found = jobs.find(job);
    if (found == jobs.end()) {
        std::cerr << "engine_bench: no job " << job << "\n";
        return 2;
    }
    // The job must run before the peak is read, as the reading covers only what has happened so
    // far.
    found->second(file);
    std::cout << MaxRssKib() << "\n";
    return 0;
}

// Rounds to the nearest KiB: 1535 bytes give 2047 / 1024 = 1, and 1536 give 2048 / 1024 = 2.
std::string Kib(std::uint64_t bytes) {
    return std::to_string((bytes + 512) / 1024);
}

// Works in two passes: the first times the jobs of each document, prints its row at once and
// collects its memory peaks; the second prints those peaks as a table of their own.
int BenchMode(const std::string& self, const fs::path& corpus, int repetitions) {
    const fs::path picture = corpus / "watermark.jpg";
    std::vector<fs::path> documents;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() == ".docx") {
            documents.push_back(entry.path());
        }
    }
    // Directory iteration has no set order; sorting gives the rows the same order in each run.
    std::sort(documents.begin(), documents.end());
    // The process id in the name keeps two benches running at the same time out of each other's
    // copies.
    const fs::path work =
        fs::temp_directory_path() / ("inkveil-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const auto jobs = Jobs(picture);

    std::cout << "median of " << repetitions << " runs per job; ratio = text watermark time over "
              << "the rewrite floor (\"to copy\": over the copy floor)\n\n"
              << std::left << std::setw(10) << "document" << std::right << std::setw(9) << "KiB"
              << std::setw(12) << "XML max KiB" << std::setw(11) << "media KiB" << std::setw(11)
              << "copy ms" << std::setw(12) << "rewrite ms" << std::setw(9) << "text ms"
              << std::setw(8) << "ratio" << std::setw(9) << "to copy" << std::setw(12)
              << "picture ms" << std::setw(12) << "remove ms"
              << "\n";
    double worst = 0;
    double worstOverCopy = 0;
    std::vector<std::vector<long>> peaks;
    for (const auto& document : documents) {
        const auto facts = inkveil::bench::DescribePackage(document);
        std::map<std::string, double> ms;
        for (const char* job : {"copy", "rewrite", "text", "picture", "remove"}) {
            ms[job] = MedianMs(jobs.at(job), document, work, repetitions);
        }
        const double ratio = ms["text"] / ms["rewrite"];
        const double overCopy = ms["text"] / ms["copy"];
        worst = std::max(worst, ratio);
        worstOverCopy = std::max(worstOverCopy, overCopy);
        std::cout << std::left << std::setw(10) << document.stem().string() << std::right
                  << std::setw(9) << Kib(fs::file_size(document)) << std::setw(12)
                  << Kib(facts.largestXmlPart) << std::setw(11) << Kib(facts.media) << std::fixed
                  << std::setprecision(1) << std::setw(11) << ms["copy"] << std::setw(12)
                  << ms["rewrite"] << std::setw(9) << ms["text"] << std::setprecision(2)
                  << std::setw(8) << ratio << std::setw(9) << overCopy << std::setprecision(1)
                  << std::setw(12) << ms["picture"] << std::setw(12) << ms["remove"] << "\n";
        std::vector<long> row;
        // The idle job has to stay first: the second table takes row[0] as the baseline for the
        // rest of the row.
        for (const char* job : {"idle", "text", "picture", "remove"}) {
            row.push_back(PeakKib(self, job, document, work, picture));
        }
        // One row per document in the same order, so that peaks[i] belongs to documents[i] below.
        peaks.push_back(row);
    }
    std::cout << "\nworst text watermark ratio to the rewrite floor: " << std::setprecision(2)
              << worst << "; to the copy floor: " << worstOverCopy
              << "\n\npeak resident memory of one job in a fresh process, KiB "
              << "(over idle: what the job itself added)\n"
              << std::left << std::setw(10) << "document" << std::right << std::setw(12)
              << "XML max" << std::setw(10) << "idle" << std::setw(16) << "text (+)"
              << std::setw(16) << "picture (+)" << std::setw(16) << "remove (+)"
              << "\n";
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const auto& row = peaks[i];
        std::cout << std::left << std::setw(10) << documents[i].stem().string() << std::right
                  << std::setw(12)
                  << Kib(inkveil::bench::DescribePackage(documents[i]).largestXmlPart)
                  << std::setw(10) << row[0];
        for (std::size_t j = 1; j < row.size(); ++j) {
            // With an idle peak of 9000 and a text peak of 12500 the cell reads "12500 (+3500)".
            const std::string cell =
                std::to_string(row[j]) + " (+" + std::to_string(row[j] - row[0]) + ")";
            std::cout << std::setw(16) << cell;
        }
        std::cout << "\n";
    }
    fs::remove_all(work);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // The form PeakKib starts: the flag, the job, the file and the picture, exactly four
        // arguments.
        if (args.size() == 4 && args[0] == "--peak") {
            return PeakMode(args[1], args[2], args[3]);
        }
        int repetitions = 5;
        std::size_t next = 0;
        if (args.size() == 3 && args[0] == "--repetitions") {
            repetitions = std::max(1, std::stoi(args[1]));
            next = 2;
        }
        // Exactly one argument, the corpus folder, may remain: the first of one, or the third
        // after --repetitions and its number.
        if (args.size() != next + 1) {
            std::cerr << "usage: engine_bench [--repetitions N] CORPUS_DIR\n";
            return 2;
        }
        // The resolved path of the running binary lets PeakKib start the same program again, even
        // if it was found through PATH.
        return BenchMode(fs::canonical("/proc/self/exe").string(), args[next], repetitions);
    } catch (const std::exception& error) {
        // Also reached when the number after --repetitions can't be parsed, because std::stoi
        // throws.
        std::cerr << "engine_bench: " << error.what() << "\n";
        return 1;
    }
}
