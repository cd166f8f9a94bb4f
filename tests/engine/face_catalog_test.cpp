// The face catalog that chooses fonts where fontconfig does not (Windows), over three small
// faces of the test's own: "Inkveil Song" (Chinese name "墨纱宋体", a few Chinese characters and
// ASCII) and "Inkveil Latin" (ASCII only) in regular and bold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "docx_fixture.h"
#include "engine/text/face_catalog.h"
#include "engine/xml/xml_text.h"

namespace inkveil::testing {

using inkveil::engine::FaceCatalog;
using inkveil::engine::OpenFaceFile;
using inkveil::platform::DecodeUtf8;

namespace {

std::string FontFile(const std::string& name) {
    return std::string(INKVEIL_TEST_FONTS) + "/" + name;
}

class FaceCatalogTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&library_), 0); }
    void TearDown() override { FT_Done_FreeType(library_); }

    std::optional<std::string> Chosen(const FaceCatalog& catalog, const std::string& text,
                                      const std::string& family, bool bold = false) {
        const auto face = catalog.Match(DecodeUtf8(text), family, bold, false);
        if (!face)
            return std::nullopt;
        return std::filesystem::path(face->File).filename().string();
    }

    FT_Library library_ = nullptr;
};

TEST_F(FaceCatalogTest, ChoosesByCharactersThenFamilyThenStandInThenStyle) {
    const FaceCatalog catalog(
        library_, {FontFile("cjk-song.otf"), FontFile("latin.ttf"), FontFile("latin-bold.ttf")},
        {"Inkveil Latin"});
    ASSERT_EQ(catalog.FaceCount(), 3u);
    struct Case {
        const char* Text;
        const char* Family;
        bool Bold;
        const char* Expected;
    };
    const Case cases[] = {
        {"公司绝密", "墨纱宋体", false, "cjk-song.otf"},       // the Chinese name
        {"公司绝密", "inkveilsong", false, "cjk-song.otf"},    // case and spaces ignored
        {"公司绝密", "Inkveil Latin", false, "cjk-song.otf"},  // the family lacks the characters
        {"公司绝密", "宋体", false, "cjk-song.otf"},        // not installed: the one that has them
        {"Secret", "Inkveil Song", false, "cjk-song.otf"},  // the family has them: it stays
        {"Secret", "Arial", false, "latin.ttf"},            // not installed: the stand-in
        {"Secret", "Arial", true, "latin-bold.ttf"},        // ... in the closest style
        {"Secret", "Inkveil Latin", true, "latin-bold.ttf"},
        {"公司\U0001F600", "Inkveil Latin", false, "cjk-song.otf"},  // none has all: the most
        {"", "Inkveil Latin", false, "latin.ttf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Chosen(catalog, c.Text, c.Family, c.Bold), c.Expected)
            << c.Text << " in " << c.Family << (c.Bold ? " bold" : "");
    }
}

// The catalog matches by the characters it read from each face: exactly those FreeType finds a
// glyph for in the face.
TEST_F(FaceCatalogTest, TheCharactersReadAreThoseOfTheFacesCharacterMap) {
    for (const char* name : {"cjk-song.otf", "latin.ttf", "latin-bold.ttf"}) {
        const auto faces = inkveil::engine::ReadFaceFacts(library_, FontFile(name));
        ASSERT_EQ(faces.size(), 1u) << name;
        EXPECT_FALSE(faces[0].Characters.empty()) << name;
        FT_Face face = nullptr;
        ASSERT_EQ(OpenFaceFile(library_, FontFile(name), 0, &face), 0);
        std::size_t differ = 0;
        for (char32_t c = 0; c <= 0x10FFFF; ++c)
            differ += faces[0].Has(c) != (FT_Get_Char_Index(face, c) != 0) ? 1 : 0;
        EXPECT_EQ(differ, 0u) << name;
        FT_Done_Face(face);
    }
}

TEST_F(FaceCatalogTest, SkipsFilesThatAreNoFontsAndMatchesNothingWhenEmpty) {
    ScratchFolder folder;
    const std::string notAFont = folder.Path("broken.ttf");
    std::ofstream(notAFont) << "not a font";
    const FaceCatalog catalog(library_,
                              {notAFont, folder.Path("missing.ttf"), FontFile("latin.ttf")}, {});
    EXPECT_EQ(catalog.FaceCount(), 1u);
    EXPECT_EQ(Chosen(catalog, "公司", "Inkveil Song"), "latin.ttf");

    const FaceCatalog empty(library_, {notAFont}, {"Inkveil Latin"});
    EXPECT_EQ(empty.FaceCount(), 0u);
    EXPECT_EQ(Chosen(empty, "Secret", "Inkveil Latin"), std::nullopt);
}

TEST_F(FaceCatalogTest, OpensAFileWhosePathIsNotInTheAnsiCodePage) {
    ScratchFolder folder;
    const std::filesystem::path copy = folder / "字体 ✓.ttf";
    std::filesystem::copy_file(std::filesystem::u8path(FontFile("latin.ttf")), copy);
    const std::u8string name = copy.u8string();
    const std::string utf8(name.begin(), name.end());
    FT_Face face = nullptr;
    ASSERT_EQ(OpenFaceFile(library_, utf8, 0, &face), 0);
    EXPECT_STREQ(face->family_name, "Inkveil Latin");
    FT_Done_Face(face);
    const FaceCatalog catalog(library_, {utf8}, {});
    EXPECT_EQ(catalog.FaceCount(), 1u);
}

}  // namespace
}  // namespace inkveil::testing
