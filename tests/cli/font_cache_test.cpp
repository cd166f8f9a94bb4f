// The text measures kept between runs ($XDG_CACHE_HOME/inkveil/font-measures): a run with them
// sizes the watermark exactly as a run without them, whatever changed in the fonts, and a
// damaged or unwritable cache costs only the time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli_harness.h"

namespace inkveil::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kText = "Inkveil";
constexpr const char* kFamily = "Inkveil Latin";

// Sets an environment variable for the runs of one test.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A fontconfig of its own: the fonts of the given folders, its caches in the scratch folder. The
// configuration has a folder of its own, as the system's has: the runs' documents change the
// scratch folder itself.
class TestFonts {
  public:
    explicit TestFonts(const ScratchFolder& scratch)
        : scratch_(scratch),
          config_(scratch / "config" / "fonts.conf"),
          variable_("FONTCONFIG_FILE", config_.string()) {
        fs::create_directories(config_.parent_path());
    }

    void Configure(const std::vector<fs::path>& folders, const std::string& rules = "") {
        std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
        for (const fs::path& folder : folders)
            xml += "<dir>" + folder.string() + "</dir>\n";
        xml += "<cachedir>" + (scratch_ / "fontconfig-cache").string() + "</cachedir>\n";
        xml += rules + "</fontconfig>\n";
        WriteFile(config_, xml);
    }

    static void Add(const std::string& font, const fs::path& folder) {
        fs::create_directories(folder);
        fs::copy_file(fs::path(INKVEIL_TEST_FONTS) / font, folder / font);
    }

  private:
    const ScratchFolder& scratch_;
    fs::path config_;
    ScopedVariable variable_;
};

// Files changed within a moment of a run's start may have changed under its reading, so that
// it keeps nothing: the runs that are to keep measures wait for that moment to pass.
void LetChangesSettle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// The watermark's style (its size follows the measured text) after a text watermark on a fresh
// copy of the letter, run with the given cache folder. fontconfigAsked, when given, tells whether
// the run asked fontconfig for a face (its debugging output, which it prints then).
std::string WatermarkStyle(const ScratchFolder& scratch, const fs::path& cacheHome,
                           const std::string& text = kText, bool* fontconfigAsked = nullptr) {
    const ScopedVariable cache("XDG_CACHE_HOME", cacheHome.string());
    const ScopedVariable debug("FC_DEBUG", "1");  // FC_DBG_MATCH: each match is printed
    const fs::path letter = scratch / "letter.docx";
    fs::remove(letter);
    CopySample("documents/通知.docx", letter);
    const CliRun run = RunInkveil({"text", text, "--font", kFamily, "letter.docx"}, scratch.Path());
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    if (fontconfigAsked != nullptr)
        *fontconfigAsked = run.Out.find("Match Pattern") != std::string::npos;
    const std::string headers = PartsText(letter, "word/header");
    const std::size_t shape = headers.find("<v:shape id=\"PowerPlusWaterMarkObject");
    const std::size_t style = headers.find(" style=\"", shape);
    if (shape == std::string::npos || style == std::string::npos) {
        ADD_FAILURE() << "no watermark in " << headers;
        return {};
    }
    const std::size_t start = style + 8;
    return headers.substr(start, headers.find('"', start) - start);
}

// The style as a run without any kept measure gives it.
std::string UncachedStyle(const ScratchFolder& scratch, const std::string& text = kText) {
    static int fresh = 0;
    bool asked = false;
    const std::string style =
        WatermarkStyle(scratch, scratch / ("fresh-cache-" + std::to_string(++fresh)), text, &asked);
    EXPECT_TRUE(asked) << "without a cache fontconfig chooses";
    return style;
}

TEST(FontCache, RunsWithTheCacheFollowEveryChangeOfTheFonts) {
    ScratchFolder scratch;
    TestFonts fonts(scratch);
    const fs::path folder = scratch / "fonts";
    const fs::path cache = scratch / "cache";
    TestFonts::Add("cjk-song.otf", folder);  // no face of the family: this one stands in
    fonts.Configure({folder});
    LetChangesSettle();

    const std::string standIn = WatermarkStyle(scratch, cache);
    ASSERT_TRUE(fs::exists(cache / "inkveil" / "font-measures"));
    EXPECT_NE(ReadFile(cache / "inkveil" / "font-measures").find("cjk-song.otf"),
              std::string::npos);
    EXPECT_EQ(WatermarkStyle(scratch, cache), standIn) << "the kept measure";
    EXPECT_EQ(UncachedStyle(scratch), standIn);

    // Each change makes another face measure the text; the next run with the cache follows.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"the family's face added to the folder", [&] { TestFonts::Add("latin.ttf", folder); }},
        {"the configuration rejects it",
         [&] {
             fonts.Configure({folder},
                             "<selectfont><rejectfont><glob>*/latin.ttf</glob>"
                             "</rejectfont></selectfont>\n");
         }},
        {"the configuration adds a folder with the bold face",
         [&] {
             TestFonts::Add("latin-bold.ttf", scratch / "more-fonts");
             fonts.Configure({folder, scratch / "more-fonts"},
                             "<selectfont><rejectfont><glob>*/latin.ttf</glob>"
                             "</rejectfont></selectfont>\n");
         }},
        {"the face's file rewritten in place (its folder unchanged)",
         [&] {
             WriteFile(scratch / "more-fonts" / "latin-bold.ttf",
                       ReadFile(fs::path(INKVEIL_TEST_FONTS) / "cjk-song.otf"));
         }},
    };
    std::string before = standIn;
    for (const auto& [change, make] : changes) {
        make();
        const std::string after = WatermarkStyle(scratch, cache);
        EXPECT_NE(after, before) << change << ": still measured in the face before";
        EXPECT_EQ(after, UncachedStyle(scratch)) << change;
        LetChangesSettle();
        EXPECT_EQ(WatermarkStyle(scratch, cache), after) << change << ", the run after";
        before = after;
    }
}

// A new text in the family of a text measured before takes the face fontconfig would choose,
// from the kept choices, without asking it; a text those choices do not decide, and any text
// after a change of the fonts, is asked of fontconfig.
TEST(FontCache, ANewTextInAFamilyChosenBeforeIsMeasuredInFontconfigsFace) {
    ScratchFolder scratch;
    TestFonts fonts(scratch);
    const fs::path folder = scratch / "fonts";
    TestFonts::Add("latin.ttf", folder);     // the family's face: ASCII only
    TestFonts::Add("cjk-song.otf", folder);  // stands in for its Chinese texts
    fonts.Configure({folder});
    LetChangesSettle();
    const fs::path cache = scratch / "cache";

    // In turn: (text, whether fontconfig is asked).
    const std::vector<std::pair<std::string, bool>> runs = {
        {"机密", true},       // the first: fontconfig
        {"绝密文件", false},  // the stand-in of 机密 shows it
        {"Draft", true},      // the stand-in does not decide a Latin text: fontconfig ...
        {"Secret", false},    // ... whose family's first face then shows Latin texts
        {"机密 Draft", false}, {"机密★", true},  // no font here has ★
    };
    for (const auto& [text, expectAsked] : runs) {
        bool asked = false;
        const std::string style = WatermarkStyle(scratch, cache, text, &asked);
        EXPECT_EQ(asked, expectAsked) << text;
        EXPECT_EQ(style, UncachedStyle(scratch, text)) << text;
    }

    // After a change of the font folder the kept choices are not taken.
    TestFonts::Add("latin-bold.ttf", folder);
    bool asked = false;
    const std::string style = WatermarkStyle(scratch, cache, "公司文件", &asked);
    EXPECT_TRUE(asked);
    EXPECT_EQ(style, UncachedStyle(scratch, "公司文件"));
    LetChangesSettle();
    EXPECT_EQ(WatermarkStyle(scratch, cache, "样本", &asked), UncachedStyle(scratch, "样本"));
    EXPECT_TRUE(asked) << "the first text after the change";
    EXPECT_EQ(WatermarkStyle(scratch, cache, "绝密", &asked), UncachedStyle(scratch, "绝密"));
    EXPECT_FALSE(asked) << "the choices made since";
}

// A rule that reads the characters of a request makes fontconfig's choice for one text tell
// nothing of another: with such a configuration every new text is asked of fontconfig.
TEST(FontCache, RulesOnTheCharactersOfARequestKeepEveryNewTextWithFontconfig) {
    ScratchFolder scratch;
    TestFonts fonts(scratch);
    const fs::path folder = scratch / "fonts";
    TestFonts::Add("latin.ttf", folder);
    TestFonts::Add("cjk-song.otf", folder);  // it has the ASCII letters too
    // Texts with an X are shown in the Chinese font.
    fonts.Configure({folder},
                    "<match target=\"pattern\">\n"
                    "<test name=\"charset\" compare=\"contains\"><charset><int>0x58</int>"
                    "</charset></test>\n"
                    "<edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
                    "<string>Inkveil Song</string></edit>\n"
                    "</match>\n");
    LetChangesSettle();
    const fs::path cache = scratch / "cache";
    for (const std::string text : {"XY", "AB", "XY AB"}) {
        bool asked = false;
        const std::string style = WatermarkStyle(scratch, cache, text, &asked);
        EXPECT_TRUE(asked) << text;
        EXPECT_EQ(style, UncachedStyle(scratch, text)) << text;
    }
    EXPECT_NE(UncachedStyle(scratch, "XY"), UncachedStyle(scratch, "AY")) << "the rule applies";
}

TEST(FontCache, ADamagedCacheIsIgnoredAndReplaced) {
    ScratchFolder scratch;
    TestFonts fonts(scratch);
    TestFonts::Add("latin.ttf", scratch / "fonts");
    fonts.Configure({scratch / "fonts"});
    LetChangesSettle();
    const fs::path cache = scratch / "cache";
    const fs::path file = cache / "inkveil" / "font-measures";
    const std::string expected = WatermarkStyle(scratch, cache);
    const std::string kept = ReadFile(file);
    const std::size_t measure = kept.find("\nmeasure\t");
    ASSERT_NE(measure, std::string::npos) << kept;
    // The kept width, a few fields into the measure's line.
    const std::size_t width = kept.find("\t0\t", kept.find(".ttf", measure)) + 3;

    const std::vector<std::pair<std::string, std::function<void()>>> damages = {
        {"cut short", [&] { WriteFile(file, kept.substr(0, kept.size() / 2)); }},
        {"empty", [&] { WriteFile(file, ""); }},
        {"a width changed",
         [&] {
             std::string changed = kept;
             changed[width] = changed[width] == '9' ? '1' : '9';
             WriteFile(file, changed);
         }},
        {"not a cache", [&] { WriteFile(file, std::string(4096, '\xFF')); }},
        {"writable by others",
         [&] {
             WriteFile(file, kept);
             fs::permissions(file, fs::perms::all);
         }},
    };
    for (const auto& [damage, make] : damages) {
        make();
        EXPECT_EQ(WatermarkStyle(scratch, cache), expected) << damage;
        EXPECT_EQ(ReadFile(file), kept) << damage << ": not replaced";
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << damage;
    }
}

TEST(FontCache, ACacheFolderThatCannotBeWrittenIsTolerated) {
    ScratchFolder scratch;
    TestFonts fonts(scratch);
    TestFonts::Add("latin.ttf", scratch / "fonts");
    fonts.Configure({scratch / "fonts"});
    LetChangesSettle();
    const std::string expected = UncachedStyle(scratch);
    WriteFile(scratch / "a-file", "");
    fs::create_directories(scratch / "taken" / "inkveil" / "font-measures");  // a folder
    std::vector<fs::path> homes = {scratch / "a-file", scratch / "taken"};
    // Another user's folder (as under sudo, which keeps HOME): left as it is, even by root.
    const fs::path foreign = scratch / "foreign";
    fs::create_directories(foreign);
    if (geteuid() == 0 && chown(foreign.c_str(), 65534, 65534) == 0)
        homes.push_back(foreign);
    for (const fs::path& home : homes)
        EXPECT_EQ(WatermarkStyle(scratch, home), expected) << home;
    EXPECT_TRUE(fs::is_directory(scratch / "taken" / "inkveil" / "font-measures"));
    EXPECT_TRUE(fs::is_empty(foreign));
}

}  // namespace
}  // namespace inkveil::testing
