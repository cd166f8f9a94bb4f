// One document opened by the engine, each operation applied, saved and opened again. What must
// hold whatever the bytes: a document that fails is left exactly as it was, no temporary file
// is left beside it, a saved document opens again, and every failure is the engine's own
// (word::AutomationError), never a crash or another exception.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/builtin_engine.h"
#include "watermark/document_pass.h"

namespace {

namespace fs = std::filesystem;
using namespace inkveil;

[[noreturn]] void Finding(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "document_fuzzer: %s %s\n", what, detail.c_str());
    std::abort();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A 2 x 1 pixel PNG for the picture watermark.
constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
    0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0x00, 0x04, 0xff, 0x01, 0x07, 0x00, 0x01, 0xff, 0xe2, 0x23,
    0x9e, 0x59, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

struct Scratch {
    fs::path Folder;
    fs::path Picture;
    Scratch() {
        char pattern[] = "/tmp/inkveil-fuzz-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            Finding("cannot make a scratch folder");
        Folder = fs::path(pattern) / "documents";
        fs::create_directories(Folder);
        Picture = fs::path(pattern) / "mark.png";
        WriteFile(Picture, std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
    }
};

std::vector<JobSettings> Jobs(const Scratch& scratch) {
    std::vector<JobSettings> jobs(5);
    jobs[0].Operation = Operation::TextWatermark;
    jobs[1].Operation = Operation::PictureWatermark;
    jobs[1].PicturePath = scratch.Picture.string();
    jobs[2].Operation = Operation::NoWatermark;
    jobs[3].Operation = Operation::NoWatermark;
    jobs[3].ClearPictures = jobs[3].ClearTextEffects = true;
    jobs[4].Operation = Operation::DeletePicturesBySize;
    jobs[4].DeleteWidthCm = 5;
    jobs[4].DeleteHeightCm = 3;
    return jobs;
}

std::size_t Entries(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

void OneJob(word::ApplicationFactory& factory, const fs::path& path, const std::string& input,
            const JobSettings& settings) {
    WriteFile(path, input);
    auto application = factory.Create(word::kWordProgId);
    std::unique_ptr<word::Document> document;
    bool saved = false;
    try {
        document = application->Documents()->Open(path.string(), "");
        ApplyOperation(*application, *document, settings);
        document->Close(true);
        saved = true;
    } catch (const word::AutomationError&) {
        if (document) {
            try {
                document->Close(false);
            } catch (const word::AutomationError&) {
            }
        }
    } catch (const std::exception& other) {
        Finding("a failure that is no automation error:", other.what());
    }
    if (Entries(path.parent_path()) != 1)
        Finding("a file was left beside the document");
    if (!saved) {
        if (ReadFile(path) != input)
            Finding("a failed document was changed");
        return;
    }
    try {
        auto reader = factory.Create(word::kWordProgId);
        auto again = reader->Documents()->Open(path.string(), "");
        again->Close(false);
    } catch (const word::AutomationError& error) {
        Finding("a saved document does not open again:", error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    static const std::vector<JobSettings> jobs = Jobs(scratch);
    static const auto factory = engine::MakeBuiltinEngineFactory();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const fs::path path = scratch.Folder / "document.docx";
    for (const JobSettings& settings : jobs)
        OneJob(*factory, path, input, settings);
    fs::remove(path);
    return 0;
}
