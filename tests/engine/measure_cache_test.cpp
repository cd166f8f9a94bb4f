// fontconfig's choices kept between runs (outside Windows): a new text takes the kept face only
// where the rules of fontconfig's ranking make that face its answer, and anything in doubt (a
// changed input or face file, a damaged field, a character no kept face decides) leaves the
// text to fontconfig.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/text/kept_text.h"
#include "engine/text/measure_cache.h"
#include "platform/utf8.h"
#include "scratch_folder.h"

namespace inkveil::testing {
namespace {

using inkveil::engine::KeptChoice;
using inkveil::engine::KeptMeasure;
using inkveil::engine::MeasureCache;
using inkveil::engine::MeasureInputs;
using inkveil::engine::MeasureKey;

constexpr const char* kFamily = "宋体";

class MeasureCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        config_ = scratch_.Write("config/fonts.conf", "<fontconfig/>");
        latin_ = scratch_.Write("fonts/latin.ttf", "latin");
        song_ = scratch_.Write("fonts/song.otf", "song");
        file_ = scratch_.Path("cache/inkveil/font-measures");
        // Read well after the files were made, so that the measures are kept.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        inputs_.Paths = {config_, scratch_.Path("fonts")};
        inputs_.Configuration = {config_};
        inputs_.ReadSinceNs = (static_cast<std::int64_t>(now.tv_sec) + 10) * 1'000'000'000;
    }

    // What a run that matched 机密 in 宋体 with fontconfig keeps: the family's first face
    // (Latin) and the stand-in that showed the text (Chinese; the faces that could not show it
    // have ASCII and the CJK punctuation).
    void KeepFirstRun() {
        MeasureCache cache(file_);
        const KeptChoice first{latin_, 0, true, {{0x20, 0x7E}}, {}};
        const KeptChoice standIn{
            song_, 1, false, {{0x20, 0x7E}, {0x4E00, 0x9FFF}}, {{0x20, 0x7E}, {0x3000, 0x303F}}};
        cache.Keep({"机密", kFamily, false, false}, {song_, 1, 2, 1.448}, inputs_,
                   {first, standIn});
    }

    // The face file a new run takes for the text, or "" when fontconfig is to answer.
    std::string Chosen(const std::string& text, const std::string& family = kFamily,
                       bool bold = false) {
        MeasureCache cache(file_);
        const std::optional<KeptChoice> choice =
            cache.Choose(inkveil::platform::DecodeUtf8(text), family, bold, false);
        return choice ? choice->FaceFile + ":" + std::to_string(choice->FaceIndex) : "";
    }

    ScratchFolder scratch_{"measure-cache"};
    std::string config_;
    std::string latin_;
    std::string song_;
    std::string file_;
    MeasureInputs inputs_;
};

TEST_F(MeasureCacheTest, ANewTextTakesTheFaceFontconfigRanksFirstAmongThoseThatShowIt) {
    KeepFirstRun();
    const std::string latin = latin_ + ":0";
    const std::string song = song_ + ":1";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"草稿", song},        // the stand-in: no face ranked before it has 草
        {"Draft", latin},      // the first face shows it
        {"Draft 草稿", song},  // the first face cannot: the stand-in
        {"", latin},           // no character: the first face
        {"「草稿」", ""},      // 「」 are in no kept face: fontconfig
        {"草😀", ""},           // neither kept face has 😀
    };
    for (const auto& [text, face] : cases)
        EXPECT_EQ(Chosen(text), face) << text;
    EXPECT_EQ(Chosen("草稿", "黑体"), "") << "another family";
    EXPECT_EQ(Chosen("草稿", kFamily, true), "") << "another style";

    // A stand-in whose text had only characters that other faces have too decides nothing
    // alone: any of them could rank before it for another text.
    const KeptChoice latinOnly{song_, 1, false, {{0x20, 0x7E}, {0x4E00, 0x9FFF}}, {{0x20, 0x7E}}};
    MeasureCache cache(file_);
    cache.Keep({"ABC", "Arial", false, false}, {song_, 1, 1.8, 1.448}, inputs_, {latinOnly});
    EXPECT_EQ(Chosen("XYZ", "Arial"), "");
    EXPECT_EQ(Chosen("XYZ草", "Arial"), song);
}

TEST_F(MeasureCacheTest, AMeasureMadeInAKeptFaceIsKeptForTheRunsAfter) {
    KeepFirstRun();
    {
        MeasureCache cache(file_);
        const auto choice = cache.Choose(U"草稿", kFamily, false, false);
        ASSERT_TRUE(choice);
        cache.KeepChosen({"草稿", kFamily, false, false}, {song_, 1, 2.5, 1.448}, *choice);
    }
    MeasureCache cache(file_);
    const std::optional<KeptMeasure> kept = cache.Find({"草稿", kFamily, false, false});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->FaceFile, song_);
    EXPECT_EQ(kept->Width, 2.5);
    EXPECT_TRUE(cache.Find({"机密", kFamily, false, false})) << "the measure before stays";
}

TEST_F(MeasureCacheTest, AChoiceInDoubtLeavesTheTextToFontconfig) {
    const std::vector<std::pair<std::string, std::function<void()>>> doubts = {
        {"the configuration changed",
         [&] { WriteFile(config_, "<fontconfig><dir/></fontconfig>"); }},
        {"a font added to the folder", [&] { scratch_.Write("fonts/more.ttf", "more"); }},
        {"the face file rewritten", [&] { WriteFile(song_, "another song"); }},
        {"a range cut short (checksum made anew)",
         [&] {
             std::string bytes = ReadFile(file_);
             const std::size_t range = bytes.find(",4e00-9fff");
             ASSERT_NE(range, std::string::npos) << bytes;
             bytes.replace(range, 10, ",4e00-");
             bytes.erase(bytes.rfind("end\t"));
             WriteFile(file_, inkveil::engine::kept::Sealed(bytes));
         }},
        {"ranges out of order (checksum made anew)",
         [&] {
             std::string bytes = ReadFile(file_);
             const std::size_t range = bytes.find("20-7e,4e00-9fff");
             ASSERT_NE(range, std::string::npos) << bytes;
             bytes.replace(range, 15, "4e00-9fff,20-7e");
             bytes.erase(bytes.rfind("end\t"));
             WriteFile(file_, inkveil::engine::kept::Sealed(bytes));
         }},
        {"a byte changed",
         [&] {
             std::string bytes = ReadFile(file_);
             bytes[bytes.find("4e00")] = '5';
             WriteFile(file_, bytes);
         }},
    };
    for (const auto& [doubt, make] : doubts) {
        // Each from a fresh start: the files as the first run left them.
        WriteFile(config_, "<fontconfig/>");
        std::filesystem::remove(scratch_ / "fonts/more.ttf");
        WriteFile(song_, "song");
        KeepFirstRun();
        ASSERT_EQ(Chosen("草稿"), song_ + ":1") << doubt;
        make();
        EXPECT_EQ(Chosen("草稿"), "") << doubt;
    }
}

// A rule that names the characters of a request ("charset") may make fontconfig choose otherwise
// for another text: with one in the configuration no choice is taken.
TEST_F(MeasureCacheTest, AConfigurationWithRulesOnCharactersTakesNoChoice) {
    WriteFile(config_,
              "<fontconfig><match><test name=\"charset\" compare=\"contains\">"
              "<charset><int>0x8349</int></charset></test></match></fontconfig>");
    KeepFirstRun();
    EXPECT_EQ(Chosen("草稿"), "");
    EXPECT_EQ(Chosen("Draft"), "");
}

}  // namespace
}  // namespace inkveil::testing
#endif
