// How the engine's cost grows with a document: generated documents of 10 to 3,000 sections
// (each with its own header holding a WordArt watermark), 10 to 3,000 body pictures (each its own
// media part), a main part of 10 to 3,000 paragraphs of about 16 KB and one of 1,000 to 300,000
// short paragraphs (100 to a unit), each job timed and divided by the number of units. Flat columns
// mean linear cost; the libzip pass-through floor of the file stands beside each row.
//
//   growth_bench [--max N] [--repetitions N] [--only sections|pictures|main|dense]
//   growth_bench --write main|dense|sections|pictures N FILE   writes one document of the series
//                                                        and exits (for /usr/bin/time -v inkveil
//                                                        ...)
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/builtin_engine.h"
#include "package_floor.h"
#include "watermark/document_pass.h"
#include "watermark/job_settings.h"
#include "watermark/word.h"

namespace fs = std::filesystem;

namespace {

// Begins with a space because it is appended directly to an element name, as in "<w:document" and
// "<w:hdr". It declares the prefixes used by both the main part and the headers.
constexpr const char* kNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\"";
// Callers wrap this in std::string before adding to it, since two plain character pointers can't
// be joined with +.
constexpr const char* kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
// Relationship types tell a reader what an r:id or r:embed points to: this one marks the headers
// named in the section properties, the next one the media parts named by a:blip.
constexpr const char* kRelHeader =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
constexpr const char* kRelImage =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// A 1 x 1 PNG.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
    0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x08,
    0xd7, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xdd, 0x8d,
    0xb0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// One part of the package: its path inside the zip and its full contents. The string also carries
// binary data, such as the PNG with its zero bytes.
struct Entry {
    std::string Name;
    std::string Bytes;
};

// Replaces a file that already exists at the path, which main relies on when series reuse a file
// name. Any failure is thrown as a runtime_error.
void WritePackage(const fs::path& path, const std::vector<Entry>& entries) {
    int error = 0;
    zip_t* out = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (out == nullptr)
        throw std::runtime_error("cannot create " + path.string());
    for (const Entry& entry : entries) {
        // The last argument, 0, leaves the buffer with the caller. libzip reads it only in
        // zip_close, so the entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(out, entry.Bytes.data(), entry.Bytes.size(), 0);
        // Without the overwrite flag a second entry of the same name is refused, so part names
        // must be unique.
        if (source == nullptr || zip_file_add(out, entry.Name.c_str(), source, 0) < 0)
            throw std::runtime_error("cannot add " + entry.Name);
    }
    // The archive is really written here, so a full disk or an unwritable folder shows up at this
    // call and not at the adds above.
    if (zip_close(out) != 0)
        throw std::runtime_error("cannot write " + path.string());
}

// The defaults go by file extension. "png" covers the media parts, but "xml" maps only to the
// general type, so the main part and each header need an override by name. Only MakeSections
// passes any.
std::string ContentTypes(const std::string& overrides) {
    return std::string(kXmlDeclaration) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
           "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>" +
           overrides + "</Types>";
}

// The target is relative to the folder of the part that owns the relationship: "header1.xml" in
// the main part's list means word/header1.xml. Nothing is escaped, so the arguments must be free
// of XML special characters.
std::string Relationship(const std::string& id, const char* type, const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
}

// An empty argument gives a valid part with no relationships, as MakeText and MakeDense need.
std::string RelationshipsPart(const std::string& relationships) {
    return std::string(kXmlDeclaration) +
           "<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           relationships + "</Relationships>";
}

// The parts common to all four series: content types, the package relationship leading to the main
// part, the main part and its relationships. The body must bring its own closing w:sectPr; header
// and media parts are added by the caller.
std::vector<Entry> Skeleton(const std::string& overrides, const std::string& body,
                            const std::string& mainRelationships) {
    return {
        {"[Content_Types].xml", ContentTypes(overrides)},
        {"_rels/.rels",
         RelationshipsPart(Relationship(
             "rId1",
             "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
             "word/document.xml"))},
        {"word/document.xml", std::string(kXmlDeclaration) + "<w:document" + kNamespaces +
                                  "><w:body>" + body + "</w:body></w:document>"},
        {"word/_rels/document.xml.rels", RelationshipsPart(mainRelationships)},
    };
}

// The sizes are in twentieths of a point: 11906 / 1440 is 8.27 inches, or 21.0 cm, the width of
// A4, and the margin of 1440 is one inch. The id must be one that the main part's relationships
// define.
std::string SectionProperties(const std::string& headerId) {
    return "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"" + headerId +
           "\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" "
           "w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\" w:footer=\"992\" "
           "w:gutter=\"0\"/></w:sectPr>";
}

// Sections each with a header of their own, holding a text paragraph and a WordArt watermark.
void MakeSections(const fs::path& path, int count) {
    std::string body, relationships, overrides;
    std::vector<Entry> headers;
    // Each section adds to four places that must agree. For s = 2 the id rIdH2 is in the
    // relationships and the section properties, and header2.xml is in the relationships, the
    // overrides and the entry name.
    for (int s = 1; s <= count; ++s) {
        const std::string id = "rIdH" + std::to_string(s);
        const std::string name = "header" + std::to_string(s) + ".xml";
        relationships += Relationship(id, kRelHeader, name);
        overrides += "<Override PartName=\"/word/" + name +
                     "\" ContentType=\"application/"
                     "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
        // The shape ids are numbered with the section, from s1 and _x0000_s2049 on, so no two
        // headers share one.
        headers.push_back({"word/" + name,
                           std::string(kXmlDeclaration) + "<w:hdr" + kNamespaces +
                               "><w:p><w:r><w:t>Section " + std::to_string(s) +
                               "</w:t></w:r><w:r><w:pict><v:shape id=\"s" + std::to_string(s) +
                               "\" o:spid=\"_x0000_s" + std::to_string(2048 + s) +
                               "\" style=\"position:absolute;width:100pt;height:50pt\"><v:textpath "
                               "string=\"DRAFT\"/></v:shape></w:pict></w:r></w:p>"
                               "</w:hdr>"});
        const std::string run = "<w:r><w:t>Text of section " + std::to_string(s) + ".</w:t></w:r>";
        // WordprocessingML keeps the properties of a section in its last paragraph, except for the
        // final section, whose properties stand directly at the end of the body. With 3 sections,
        // 1 and 2 take the first form and 3 the second.
        body += s < count ? "<w:p><w:pPr>" + SectionProperties(id) + "</w:pPr>" + run + "</w:p>"
                          : "<w:p>" + run + "</w:p>" + SectionProperties(id);
    }
    std::vector<Entry> entries = Skeleton(overrides, body, relationships);
    for (auto& header : headers)
        entries.push_back(std::move(header));
    WritePackage(path, entries);
}

// Inline pictures of 12 x 8 cm, each of its own media part.
void MakePictures(const fs::path& path, int count) {
    // Grows the body, the relationships and the media list together, one picture at a time, linked
    // by the id rIdP1, rIdP2 and so on.
    std::string body, relationships;
    std::vector<Entry> media;
    for (int p = 1; p <= count; ++p) {
        const std::string id = "rIdP" + std::to_string(p);
        const std::string name = "media/image" + std::to_string(p) + ".png";
        relationships += Relationship(id, kRelImage, name);
        // Built from a range, as a constructor that stops at a zero byte would cut the PNG short.
        // The bytes are the same for each picture, but the names differ, so N pictures give N
        // parts.
        media.push_back({"word/" + name, std::string(std::begin(kPng), std::end(kPng))});
        // An extent is given in units of 1/360000 cm: 4320000 is 12 cm and 2880000 is 8 cm. The
        // "delete" job in main asks for this same size, so the two have to change together.
        body +=
            "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"4320000\" cy=\"2880000\"/>"
            "<wp:docPr id=\"" +
            std::to_string(p) + "\" name=\"Picture " + std::to_string(p) +
            "\"/><a:graphic><a:graphicData "
            "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
            "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"image.png\"/><pic:cNvPicPr/>"
            "</pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" +
            id +
            "\"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic>"
            "</wp:inline></w:drawing></w:r></w:p>";
    }
    body += "<w:sectPr/>";
    std::vector<Entry> entries = Skeleton("", body, relationships);
    for (auto& picture : media)
        entries.push_back(std::move(picture));
    WritePackage(path, entries);
}

// Paragraphs of about 16 KB of words drawn at random (compressing about as prose does), one
// section without a header.
void MakeText(const fs::path& path, int count) {
    static const char* const kWords[] = {
        "the",    "committee", "reviewed", "quarterly", "figures",  "and",      "agreed",
        "on",     "schedule",  "for",      "next",      "phase",    "of",       "project",
        "budget", "approved",  "meeting",  "members",   "noted",    "delivery", "dates",
        "depend", "suppliers", "contract", "staff",     "training", "site",     "access"};
    // The fixed seed makes the text depend on the count alone, so the figures of different runs
    // come from the same document.
    std::uint32_t state = 12345;
    std::string body;
    // Enough for the whole body without growing: a paragraph takes at most 16384 + 10 bytes of
    // words and 33 of tags. The cast comes first so that the product isn't computed in int.
    body.reserve(static_cast<std::size_t>(count) * 16500 + 64);
    for (int p = 0; p < count; ++p) {
        body += "<w:p><w:r><w:t>";
        // Counted from after the opening tags. The loop stops at the first word that reaches the
        // end, so a paragraph runs at most 10 bytes over: nine letters, a full stop and a space,
        // added one byte short of it.
        const std::size_t end = body.size() + 16 * 1024;
        while (body.size() < end) {
            // Unsigned arithmetic wraps at 32 bits, as this generator needs. The word is picked by
            // the upper bits, because the low ones repeat after a few steps. The low four bits
            // pass through all 16 values in turn, so exactly one word in 16 ends a sentence.
            state = state * 1664525u + 1013904223u;
            body += kWords[(state >> 16) % std::size(kWords)];
            body += (state & 0xf) == 0 ? ". " : " ";
        }
        body += "</w:t></w:r></w:p>";
    }
    body += "<w:sectPr/>";
    WritePackage(path, Skeleton("", body, ""));
}

// Paragraphs of one short run each (about 100 bytes of markup), 100 to a unit: the tree such a
// part makes is several times its size, where prose makes about its own.
void MakeDense(const fs::path& path, int count) {
    std::string body;
    body.reserve(static_cast<std::size_t>(count) * 100 * 64 + 64);
    // A count of 3000 makes 300,000 paragraphs. The running number gives each one a text of its
    // own.
    for (int p = 0; p < count * 100; ++p) {
        body += "<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:r><w:t>" + std::to_string(p) +
                "</w:t></w:r></w:p>";
    }
    body += "<w:sectPr/>";
    WritePackage(path, Skeleton("", body, ""));
}

// Creates and quits an engine for each call, so the start-up is part of the time. Divided by n,
// that fixed cost weighs most on the small documents and fades as they grow.
void RunEngineJob(const fs::path& file, const inkveil::JobSettings& settings) {
    const auto application =
        inkveil::engine::MakeBuiltinEngineFactory()->Create(inkveil::word::kWordProgId);
    const auto document = application->Documents()->Open(file.string(), "");
    inkveil::ApplyOperation(*application, *document, settings);
    document->Close(true);
    application->Quit();
}

using Job = std::function<void(const fs::path&)>;

// The fastest of the runs, in milliseconds, each on a fresh copy.
double BestMs(const Job& job, const fs::path& original, const fs::path& work, int repetitions) {
    // Starts above any real time, so the first run replaces it. Interruptions by the system can
    // only make a run longer, which is why the minimum is the steadiest figure.
    double best = 1e300;
    // The original lies in the same work folder, so the prefix is needed to keep the copy from
    // being the original itself.
    const fs::path copy = work / ("run-" + original.filename().string());
    for (int i = 0; i < repetitions; ++i) {
        // Done before the clock starts, and again for each run, so that no run works on a document
        // already changed.
        fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
        const auto start = std::chrono::steady_clock::now();
        job(copy);
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    return best;
}

// One table of the output. Key is what --only is compared with, Make writes a document of the
// given number of units, and Jobs holds the columns in the order they are printed.
struct Series {
    std::string Key;
    std::string Title;
    std::string Unit;
    std::function<void(const fs::path&, int)> Make;
    std::vector<std::pair<std::string, Job>> Jobs;
};

}  // namespace

int main(int argc, char** argv) {
    int maximum = 3000;
    int repetitions = 3;
    std::string only;
    // Options are read in pairs of a name and its value, hence the step of 2. --write is the
    // exception: it takes three values and ends the program as soon as the document is written.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--max") {
            maximum = std::stoi(argv[i + 1]);
        } else if (option == "--repetitions") {
            repetitions = std::max(1, std::stoi(argv[i + 1]));
        } else if (option == "--only") {
            only = argv[i + 1];
        } else if (option == "--write" && i + 3 < argc) {
            const std::string kind = argv[i + 1];
            const int count = std::stoi(argv[i + 2]);
            const fs::path file = argv[i + 3];
            if (kind == "main")
                MakeText(file, count);
            else if (kind == "dense")
                MakeDense(file, count);
            else if (kind == "sections")
                MakeSections(file, count);
            else if (kind == "pictures")
                MakePictures(file, count);
            else
                return 2;
            return 0;
        }
    }
    inkveil::JobSettings text;
    text.Operation = inkveil::Operation::AddTextWatermark;
    inkveil::JobSettings removal;
    removal.Operation = inkveil::Operation::RemoveWatermarks;
    removal.ClearPictures = true;
    inkveil::JobSettings deletion;
    deletion.Operation = inkveil::Operation::DeletePicturesBySize;
    // The size in cm that MakePictures gives its pictures, so the job finds all of them.
    deletion.DeleteWidthCm = 12;
    deletion.DeleteHeightCm = 8;
    // Turns settings into a job. The inner lambda keeps its own copy, so the job doesn't depend on
    // the variable it was made from.
    const auto engine = [](const inkveil::JobSettings& settings) -> Job {
        return [settings](const fs::path& file) { RunEngineJob(file, settings); };
    };
    const std::vector<Series> series = {
        {"sections",
         "sections, each with its own header and a watermark in it",
         "section",
         MakeSections,
         {{"text", engine(text)}, {"remove", engine(removal)}}},
        {"pictures",
         "body pictures, each its own media part",
         "picture",
         MakePictures,
         {{"remove", engine(removal)}, {"delete", engine(deletion)}}},
        {"main", "main part of paragraphs of 16 KB", "16 KB", MakeText, {{"text", engine(text)}}},
        {"dense",
         "main part of short paragraphs, 100 to a unit (about 6 KB)",
         "100 paragraphs",
         MakeDense,
         {{"text", engine(text)}}},
    };
    const fs::path work =
        fs::temp_directory_path() / ("inkveil-growth-" + std::to_string(::getpid()));
    fs::create_directories(work);
    std::vector<int> sizes;
    for (int n : {10, 30, 100, 300, 1000, 3000}) {
        // With --max 500 the sizes are 10, 30, 100 and 300.
        if (n <= maximum)
            sizes.push_back(n);
    }
    try {
        std::cout << "microseconds per unit, fastest of " << repetitions
                  << " runs (more for small documents); \"floor\" = the libzip pass-through of "
                     "the same file (entries copied as stored)\n";
        for (const Series& s : series) {
            if (!only.empty() && s.Key != only)
                continue;
            std::cout << "\n"
                      << s.Title << " (per " << s.Unit << ")\n"
                      << std::setw(8) << "n" << std::setw(12) << "floor";
            for (const auto& [name, job] : s.Jobs)
                std::cout << std::setw(12) << name << std::setw(10) << "/floor";
            std::cout << "\n";
            for (int n : sizes) {
                // The name holds only the size, so each series overwrites the documents of the one
                // before; a document must be measured before the next series starts.
                const fs::path document = work / ("growth-" + std::to_string(n) + ".docx");
                s.Make(document, n);
                // Every row is the fastest of at least the repetitions asked for (one run of a
                // large document is mostly the disk's flush of the moment, for the floor as for
                // the job); small documents are run more often: their times are short and noisy.
                const int runs = std::max(repetitions, std::min(repetitions * 300 / n, 60));
                // With 3 repetitions, n = 10 gets 60 runs (900 / 10 = 90, capped at 60), 30 gets
                // 30, 100 gets 9, and from 300 on it is 3. The time is turned from milliseconds
                // into microseconds per unit: 6 ms for 30 units is 200.
                const double floor =
                    BestMs(inkveil::bench::CopyPackage, document, work, runs) * 1000 / n;
                std::cout << std::setw(8) << n << std::fixed << std::setprecision(1)
                          << std::setw(12) << floor;
                for (const auto& [name, job] : s.Jobs) {
                    // Uses the same document and number of runs as the floor, so that the ratio
                    // compares like with like.
                    const double perUnit = BestMs(job, document, work, runs) * 1000 / n;
                    // The precision stays set on the stream, so it goes to 2 for the ratio and
                    // back to 1 for the next job's time.
                    std::cout << std::setw(12) << perUnit << std::setprecision(2) << std::setw(10)
                              << perUnit / floor << std::setprecision(1);
                }
                // Flushes, so that each row appears as soon as it is measured; the large sizes
                // take long.
                std::cout << std::endl;
            }
        }
    } catch (const std::exception& error) {
        std::cerr << "growth_bench: " << error.what() << "\n";
        // The work folder is removed on this path too, as the generated documents can take up much
        // space.
        fs::remove_all(work);
        return 1;
    }
    fs::remove_all(work);
    return 0;
}
