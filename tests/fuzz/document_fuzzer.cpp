// One document opened by the engine, each operation applied, saved and opened again. The input
// is the whole file when it starts as a zip archive does ("PK"); anything else is the main part
// of a package made around it, with a header of its own, so that mutations reach the XML
// instead of breaking the archive's checksums. What must hold whatever the bytes: a document that
// fails is left exactly as it was, no temporary file is left beside it, a saved document opens
// again, and every failure is the engine's own (word::AutomationError), never a crash or another
// exception.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "engine/builtin_engine.h"
#include "scratch_folder.h"
#include "stored_zip.h"
#include "watermark/document_pass.h"

namespace {

namespace fs = std::filesystem;
using namespace inkveil;
using inkveil::testing::StoredZip;

[[noreturn]] void Finding(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "document_fuzzer: %s %s\n", what, detail.c_str());
    std::abort();
}

using inkveil::testing::ReadFileIfAny;
using inkveil::testing::WriteFile;

// A 2 x 1 pixel PNG for the picture watermark.
constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
    0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0x00, 0x04, 0xff, 0x01, 0x07, 0x00, 0x01, 0xff, 0xe2, 0x23,
    0x9e, 0x59, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The folder of the document and the picture of the picture watermark, removed at exit.
struct Scratch {
    inkveil::testing::ScratchFolder Root{"fuzz"};
    fs::path Folder = Root / "documents";
    fs::path Picture = Root / "mark.png";
    Scratch() {
        fs::create_directories(Folder);
        WriteFile(Picture, std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
    }
};

std::vector<JobSettings> Jobs(const Scratch& scratch) {
    std::vector<JobSettings> jobs(5);
    jobs[0].Operation = Operation::AddTextWatermark;
    jobs[1].Operation = Operation::AddPictureWatermark;
    jobs[1].PicturePath = scratch.Picture.string();
    jobs[2].Operation = Operation::RemoveWatermarks;
    jobs[3].Operation = Operation::RemoveWatermarks;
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
        if (ReadFileIfAny(path) != input)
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

constexpr const char* kRelationshipBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A package whose main part is the input, with a header and settings around it.
std::string PackageAround(const std::string& mainPart) {
    const std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/"
        "vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/header1.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/></Types>";
    const std::string relationships =
        std::string(
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships\"><Relationship Id=\"rId1\" Type=\"") +
        kRelationshipBase + "header\" Target=\"header1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
        kRelationshipBase + "image\" Target=\"media/image1.png\"/></Relationships>";
    const std::string header =
        "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p/>"
        "</w:hdr>";
    return StoredZip(
        {{"[Content_Types].xml", types},
         {"_rels/.rels",
          std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                      "relationships\"><Relationship Id=\"rId1\" Type=\"") +
              kRelationshipBase +
              "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
         {"word/document.xml", mainPart},
         {"word/_rels/document.xml.rels", relationships},
         {"word/header1.xml", header},
         {"word/media/image1.png", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng)}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    static const std::vector<JobSettings> jobs = Jobs(scratch);
    static const auto factory = engine::MakeBuiltinEngineFactory();
    std::string input(reinterpret_cast<const char*>(data), size);
    if (input.compare(0, 2, "PK") != 0)
        input = PackageAround(input);
    const fs::path path = scratch.Folder / "document.docx";
    for (const JobSettings& settings : jobs)
        OneJob(*factory, path, input, settings);
    fs::remove(path);
    return 0;
}
