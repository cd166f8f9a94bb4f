// The installed fonts' faces kept between runs (Windows): the faces taken from the kept file are
// those a reading of the font files gives, every change of the files is followed, and a kept file
// in doubt or one that cannot be written changes nothing but the time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/text/face_catalog.h"
#include "engine/text/kept_catalog.h"
#include "engine/text/kept_text.h"
#include "engine/xml/xml_text.h"
#include "platform/kept_file.h"
#include "scratch_folder.h"

#ifdef _WIN32
#include "engine/text/text_measure.h"
#include "platform/font_files.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"
#else
#include <sys/stat.h>
#endif

namespace inkveil::testing {

using inkveil::engine::CatalogFiles;
using inkveil::engine::FaceCatalog;
using inkveil::engine::FontFileFaces;
using inkveil::engine::ReadCatalogFiles;
using inkveil::engine::ReadFaceFacts;
using inkveil::platform::DecodeUtf8;

namespace {

std::string FontFile(const std::string& name) {
    return std::string(INKVEIL_TEST_FONTS) + "/" + name;
}

class KeptCatalogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(FT_Init_FreeType(&library_), 0);
        for (const char* name : {"cjk-song.otf", "latin.ttf", "latin-bold.ttf"})
            files_.push_back(Copy(name, name));
        kept_ = scratch_.MakeFolder("local") + "/inkveil/font-catalog";  // as in %LOCALAPPDATA%
    }
    void TearDown() override { FT_Done_FreeType(library_); }

    std::string Copy(const std::string& font, const std::string& as) {
        return scratch_.Write("fonts/" + as, ReadFile(FontFile(font)));
    }

    CatalogFiles Read(const std::vector<std::string>& files) {
        return ReadCatalogFiles(library_, files, kept_, inkveil::platform::FileState);
    }

    // The faces as a reading of every file gives them now.
    std::vector<FontFileFaces> Fresh(const std::vector<std::string>& files) {
        std::vector<FontFileFaces> faces;
        for (const std::string& file : files)
            faces.push_back({file, ReadFaceFacts(library_, file)});
        return faces;
    }

    FT_Library library_ = nullptr;
    ScratchFolder scratch_{"kept-catalog"};
    std::vector<std::string> files_;
    std::string kept_;
};

TEST_F(KeptCatalogTest, ACatalogFromTheKeptFileMatchesLikeOneReadFromTheFonts) {
    const CatalogFiles first = Read(files_);
    EXPECT_EQ(first.FilesRead, 3u);
    EXPECT_TRUE(first.KeptFileWritten);
    const CatalogFiles second = Read(files_);
    EXPECT_EQ(second.FilesRead, 0u);
    EXPECT_FALSE(second.KeptFileWritten);  // nothing changed: not rewritten
    EXPECT_EQ(second.Files, Fresh(files_));

    const FaceCatalog fresh(library_, files_, {"Inkveil Latin"});
    const FaceCatalog kept(second.Files, {"Inkveil Latin"});
    ASSERT_EQ(kept.FaceCount(), 3u);
    struct Case {
        const char* Text;
        const char* Family;
        bool Bold;
        bool Italic;
    };
    const Case cases[] = {
        {"公司绝密", "墨纱宋体", false, false},  {"公司绝密", "Inkveil Latin", false, false},
        {"Secret", "inkveilsong", false, false}, {"Secret", "Arial", true, false},
        {"Secret", "Inkveil Latin", true, true}, {"公司\U0001F600", "Arial", false, false},
        {"", "Inkveil Latin", false, false},     {"Secret%\t", "Inkveil Latin", false, true},
    };
    for (const Case& c : cases) {
        const auto want = fresh.Match(DecodeUtf8(c.Text), c.Family, c.Bold, c.Italic);
        const auto got = kept.Match(DecodeUtf8(c.Text), c.Family, c.Bold, c.Italic);
        ASSERT_TRUE(want && got) << c.Text;
        EXPECT_EQ(got->File, want->File) << c.Text << " in " << c.Family;
        EXPECT_EQ(got->Index, want->Index) << c.Text << " in " << c.Family;
    }
}

TEST_F(KeptCatalogTest, FollowsFontFilesChangedAddedAndRemoved) {
    Read(files_);
    // latin.ttf now holds the bold face: read again, and matched as bold.
    Copy("latin-bold.ttf", "latin.ttf");
    CatalogFiles now = Read(files_);
    EXPECT_EQ(now.FilesRead, 1u);
    EXPECT_TRUE(now.KeptFileWritten);
    EXPECT_EQ(now.Files, Fresh(files_));
    ASSERT_EQ(now.Files[1].Faces.size(), 1u);
    EXPECT_TRUE(now.Files[1].Faces[0].Bold);

    std::vector<std::string> files = files_;
    files.push_back(Copy("cjk-song.otf", "新字体.otf"));
    now = Read(files);
    EXPECT_EQ(now.FilesRead, 1u);
    EXPECT_EQ(now.Files, Fresh(files));

    // Removed from the list (uninstalled): its entry goes, so that it is read when it is back.
    files.erase(files.begin());
    now = Read(files);
    EXPECT_EQ(now.FilesRead, 0u);
    EXPECT_TRUE(now.KeptFileWritten);
    EXPECT_EQ(ReadFile(kept_).find("cjk-song.otf"), std::string::npos);
    now = Read(files_);
    EXPECT_EQ(now.FilesRead, 1u);
    EXPECT_EQ(now.Files, Fresh(files_));

    // A file that is gone although still listed (or that FreeType cannot read) has no faces.
    std::filesystem::remove(std::filesystem::u8path(files_[2]));
    now = Read(files_);
    EXPECT_EQ(now.FilesRead, 1u);
    EXPECT_TRUE(now.Files[2].Faces.empty());
}

TEST_F(KeptCatalogTest, AFileThatChangesWhileItIsReadIsNotKept) {
    int calls = 0;
    const auto changing = [&calls](const std::string& file) -> std::optional<std::string> {
        if (file.ends_with("latin.ttf"))
            return std::to_string(++calls);
        return inkveil::platform::FileState(file);
    };
    ReadCatalogFiles(library_, files_, kept_, changing);
    calls = 0;  // the same states again: the first state it had before the reading
    const CatalogFiles again = ReadCatalogFiles(library_, files_, kept_, changing);
    EXPECT_EQ(again.FilesRead, 1u);
}

TEST_F(KeptCatalogTest, AKeptFileInDoubtIsIgnoredAndReplaced) {
    Read(files_);
    const std::string good = ReadFile(kept_);
    const std::string body = good.substr(0, good.rfind("end\t"));
    const auto resealed = [](std::string text) { return inkveil::engine::kept::Sealed(text); };
    const auto replaced = [&body](const std::string& from, const std::string& to) {
        std::string text = body;
        const std::size_t at = text.find(from);
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The first file's line, and the same with a state that the platform does not make.
    const std::size_t lineAt = body.find("\nfile\t") + 1;
    const std::string fileLine = body.substr(lineAt, body.find('\n', lineAt) + 1 - lineAt);
    const std::size_t stateAt = fileLine.find('\t', 5) + 1;
    const std::string otherState =
        fileLine.substr(0, stateAt) + "size 9" + fileLine.substr(fileLine.find('\t', stateAt));
    struct Case {
        const char* What;
        std::string Bytes;
    };
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"a byte changed", replaced("\tinkveil", "\tinkveiL") + good.substr(body.size())},
        {"another format", resealed(replaced("inkveil font catalog 1", "inkveil font catalog 9"))},
        {"a line that does not parse", resealed(body + "face\t0\t0\t0\t\n")},
        {"characters out of range",
         resealed(replaced("face\t0\t0\t0\t", "face\t0\t0\t0\t110000,0,"))},
        {"a range cut short", resealed(replaced("face\t0\t0\t0\t", "face\t0\t0\t0\t5,"))},
        {"a state of another kind", resealed(replaced(fileLine, otherState))},
        {"a path twice", resealed(body + fileLine)},
        {"a path with a control character", resealed(replaced("latin.ttf\t", "lat\x01in.ttf\t"))},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        WriteFile(kept_, c.Bytes);
        const CatalogFiles read = Read(files_);
        EXPECT_EQ(read.FilesRead, 3u) << c.What;
        EXPECT_EQ(read.Files, Fresh(files_)) << c.What;
        EXPECT_TRUE(read.KeptFileWritten) << c.What;
        EXPECT_EQ(ReadFile(kept_), good) << c.What;
    }
#ifndef _WIN32
    // A file that others may write, or a link, is not trusted.
    ::chmod(kept_.c_str(), 0666);
    EXPECT_EQ(Read(files_).FilesRead, 3u);
    const std::string elsewhere = scratch_.Write("elsewhere", good);
    std::filesystem::remove(kept_);
    std::filesystem::create_symlink(elsewhere, kept_);
    EXPECT_EQ(Read(files_).FilesRead, 3u);
    EXPECT_FALSE(std::filesystem::is_symlink(kept_));  // replaced by a file of its own
    EXPECT_EQ(ReadFile(elsewhere), good);
#endif
}

TEST_F(KeptCatalogTest, AKeptFileThatCannotBeWrittenLeavesTheFacesAsWithout) {
    const std::string blocked = scratch_.Write("blocked") + "/inkveil/font-catalog";  // a file
    for (const std::string& keptFile : {blocked, std::string()}) {
        for (int run = 0; run < 2; ++run) {
            const CatalogFiles read =
                ReadCatalogFiles(library_, files_, keptFile, inkveil::platform::FileState);
            EXPECT_EQ(read.FilesRead, 3u) << keptFile;
            EXPECT_FALSE(read.KeptFileWritten) << keptFile;
            EXPECT_EQ(read.Files, Fresh(files_)) << keptFile;
        }
    }
}

#ifdef _WIN32
// The measure gathers the installed faces from the catalog kept in %LOCALAPPDATA%: a face whose
// family is renamed there is found by the new name. It must be the process's first measure (ctest
// runs every test in a process of its own). The face is installed for the user through the
// registry, from the tests' own folder: the measure keeps it open until the process ends.
TEST(KeptCatalogOnWindows, TheMeasureTakesTheInstalledFacesFromTheKeptCatalog) {
    using inkveil::platform::ToWide;
    constexpr const wchar_t* kFontList = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
    constexpr const wchar_t* kValueName = L"Inkveil Kept Catalog Test (TrueType)";
    ScratchFolder scratch{"kept-catalog"};
    const std::string local = scratch.MakeFolder("local");
    wchar_t saved[MAX_PATH] = {};
    const DWORD savedLength = ::GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", ToWide(local).c_str()));
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kFontList, 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::wstring font = ToWide(FontFile("latin.ttf"));
    std::replace(font.begin(), font.end(), L'/', L'\\');
    ::RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(font.c_str()),
                     static_cast<DWORD>((font.size() + 1) * sizeof(wchar_t)));

    // The catalog a run before kept, with the test face's family renamed.
    const std::string keptFile = inkveil::engine::DefaultCatalogFile();
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ReadCatalogFiles(library, inkveil::platform::InstalledFontFiles(), keptFile,
                     inkveil::platform::FileState);
    FT_Done_FreeType(library);
    std::string text = ReadFile(keptFile);
    text.erase(text.rfind("end\t"));
    const std::size_t family = text.find("\tinkveillatin");
    std::optional<std::string> face;
    if (family != std::string::npos) {
        text.replace(family, 13, "\tinkveilkept");
        WriteFile(keptFile, inkveil::engine::kept::Sealed(text));
        face = inkveil::engine::FaceFileFor("Secret", "Inkveil Kept", false, false);
    }

    ::RegDeleteValueW(key, kValueName);
    ::RegCloseKey(key);
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", savedLength > 0 ? saved : nullptr);
    EXPECT_EQ(keptFile, local + "\\inkveil\\font-catalog");
    ASSERT_NE(family, std::string::npos);
    ASSERT_TRUE(face);
    EXPECT_EQ(std::filesystem::u8path(*face).filename(), "latin.ttf");
}
#endif

}  // namespace
}  // namespace inkveil::testing
