// The first text measure of a process where the catalog of the installed fonts chooses the face
// (Windows), over the font files of the folders given: with every file read (no kept catalog, or
// the first run), and with the catalog kept by the run before. Each round starts FreeType anew,
// gathers the catalog, matches a Chinese and a Latin text and reads their advances, as the first
// measure of a process does.
//
//   font_catalog_bench [--rounds N] [--kept FILE] [--kept-only] [--check] FOLDER...
//
// --check: the faces taken from the kept file are those read from the files, and the characters
// read from each face are exactly those FreeType gives a glyph for (every code point is asked).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/text/face_catalog.h"
#include "engine/text/kept_catalog.h"
#include "engine/xml/xml_text.h"
#include "platform/kept_file.h"

namespace {

using inkveil::engine::FaceCatalog;

const std::vector<std::string> kFallbackFamilies = {
    "SimSun",   "NSimSun",          "Microsoft YaHei",   "SimHei",          "DengXian", "KaiTi",
    "FangSong", "Noto Sans CJK SC", "Noto Serif CJK SC", "Times New Roman", "Arial",    "Segoe UI",
    "Tahoma"};

std::vector<std::string> FontFiles(const std::vector<std::string>& folders) {
    std::vector<std::string> files;
    for (const std::string& folder : folders) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (entry.is_regular_file() && (extension == ".ttf" || extension == ".ttc" ||
                                            extension == ".otf" || extension == ".otc"))
                files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One first measure; the widths, so that nothing is left out.
// catalogSeconds: the time spent gathering the catalog (the rest opens the faces matched).
double FirstMeasure(const std::vector<std::string>& files, const std::string& kept,
                    double* catalogSeconds = nullptr) {
    const double start = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    auto gathered =
        inkveil::engine::ReadCatalogFiles(library, files, kept, inkveil::platform::FileState);
    const FaceCatalog catalog(std::move(gathered.Files), kFallbackFamilies);
    if (catalogSeconds != nullptr)
        *catalogSeconds = Seconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    double width = 0;
    for (const auto& [text, family] :
         {std::pair<const char*, const char*>{"公司绝密文件", "宋体"}, {"Confidential", "Arial"}}) {
        const std::u32string characters = inkveil::platform::DecodeUtf8(text);
        const auto face = catalog.Match(characters, family, false, false);
        FT_Face ft = nullptr;
        if (!face || inkveil::engine::OpenFaceFile(library, face->File, face->Index, &ft) != 0)
            continue;
        for (char32_t c : characters) {
            FT_Fixed advance = 0;
            FT_Get_Advance(ft, FT_Get_Char_Index(ft, c), FT_LOAD_NO_SCALE, &advance);
            width += static_cast<double>(advance) / ft->units_per_EM;
        }
        FT_Done_Face(ft);
    }
    FT_Done_FreeType(library);
    return width;
}

bool Check(const std::vector<std::string>& files, const std::string& kept) {
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    const auto fromKept =
        inkveil::engine::ReadCatalogFiles(library, files, kept, inkveil::platform::FileState);
    bool same = true;
    std::size_t faces = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto read = inkveil::engine::ReadFaceFacts(library, files[i]);
        if (read != fromKept.Files[i].Faces) {
            std::printf("differs from the kept file: %s\n", files[i].c_str());
            same = false;
        }
        for (const auto& facts : read) {
            FT_Face face = nullptr;
            if (inkveil::engine::OpenFaceFile(library, files[i], facts.Index, &face) != 0)
                continue;
            ++faces;
            for (char32_t c = 0; c <= 0x10FFFF; ++c) {
                if (facts.Has(c) != (FT_Get_Char_Index(face, c) != 0)) {
                    std::printf("characters differ: %s face %d U+%04X\n", files[i].c_str(),
                                facts.Index, static_cast<unsigned>(c));
                    same = false;
                    break;
                }
            }
            FT_Done_Face(face);
        }
    }
    std::printf("check: %zu files, %zu faces: %s\n", files.size(), faces,
                same ? "the kept faces and every face's characters are those read" : "FAILED");
    FT_Done_FreeType(library);
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 15;
    std::string kept = "/tmp/inkveil-font-catalog-bench";
    bool check = false;
    bool keptOnly = false;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (argument == "--kept" && i + 1 < argc)
            kept = argv[++i];
        else if (argument == "--check")
            check = true;
        else if (argument == "--kept-only")
            keptOnly = true;
        else
            folders.push_back(argument);
    }
    if (folders.empty()) {
        std::fprintf(stderr,
                     "usage: font_catalog_bench [--rounds N] [--kept FILE] [--check] "
                     "FOLDER...\n");
        return 2;
    }
    const std::vector<std::string> files = FontFiles(folders);
    std::uintmax_t bytes = 0;
    for (const std::string& file : files)
        bytes += std::filesystem::file_size(file);
    std::printf("%zu font files, %.1f MB\n", files.size(), static_cast<double>(bytes) / 1e6);
    std::filesystem::remove(kept);
    FirstMeasure(files, kept);  // writes the kept file; the files are in the page cache after it
    std::printf("kept file: %.1f KB\n",
                static_cast<double>(std::filesystem::file_size(kept)) / 1e3);

    for (const auto& [name, file] :
         {std::pair<const char*, std::string>{"every file read", ""}, {"kept catalog", kept}}) {
        if (keptOnly && file.empty())
            continue;
        std::vector<double> wall;
        std::vector<double> cpu;
        std::vector<double> catalog;
        for (int round = 0; round < rounds; ++round) {
            const double wall0 = Seconds(CLOCK_MONOTONIC);
            const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
            catalog.push_back(0);
            FirstMeasure(files, file, &catalog.back());
            cpu.push_back(Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0);
            wall.push_back(Seconds(CLOCK_MONOTONIC) - wall0);
        }
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        std::sort(catalog.begin(), catalog.end());
        std::printf(
            "%-16s first measure: median %7.2f ms wall, %7.2f ms CPU (min %.2f ms CPU),"
            " of which the catalog %7.2f ms CPU\n",
            name, wall[wall.size() / 2] * 1e3, cpu[cpu.size() / 2] * 1e3, cpu[0] * 1e3,
            catalog[catalog.size() / 2] * 1e3);
    }
    return check && !Check(files, kept) ? 1 : 0;
}
