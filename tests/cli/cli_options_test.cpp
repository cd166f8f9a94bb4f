// The command line's arguments as the window's controls would hold them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/job_request_mapping.h"
#include "cli/utf8_path.h"

namespace inkveil::testing {

using inkveil::cli::CliOptions;
using inkveil::cli::EngineChoice;
using inkveil::cli::MakeJobRequest;
using inkveil::cli::ParseCommandLine;
using inkveil::cli::ParseResult;
using inkveil::cli::ShowHelp;
using inkveil::cli::ShowVersion;
using inkveil::cli::UsageError;

namespace {

// Parses arguments that a test expects to be accepted. A refusal is recorded with ADD_FAILURE,
// which, unlike the ASSERT macros, may be used in a function that returns a value; the test then
// goes on with default options.
CliOptions Parsed(const std::vector<std::string>& args) {
    const ParseResult result = ParseCommandLine(args);
    if (const auto* error = std::get_if<UsageError>(&result)) {
        ADD_FAILURE() << "refused: " << error->Message;
        return {};
    }
    EXPECT_TRUE(std::holds_alternative<CliOptions>(result));
    // Asks again before std::get, which would throw if the result were ShowHelp or ShowVersion.
    return std::holds_alternative<CliOptions>(result) ? std::get<CliOptions>(result) : CliOptions{};
}

// Takes arguments through both steps, parsing and mapping. The fixed log name is the one that
// TextWatermarkDefaultsAreTheWindowsOnes expects back in LogPath.
JobRequest Request(const std::vector<std::string>& args) {
    return MakeJobRequest(Parsed(args), "run.log");
}

// The first argument after the text command is the watermark text and the next one a path.
// Everything else checked here is a default, apart from the log path that Request passes in.
TEST(CliOptions, TextWatermarkDefaultsAreTheWindowsOnes) {
    const JobRequest request = Request({"text", "机密", "a.docx"});
    const JobSettings& s = request.settings;
    EXPECT_EQ(s.Operation, Operation::AddTextWatermark);
    EXPECT_EQ(s.WatermarkText, "机密");
    EXPECT_EQ(s.FontName, "宋体");
    EXPECT_EQ(s.SizeMode, TextSize::WholePage);
    // This grey has three equal bytes, so it says nothing about channel order; the 1E90FF case in
    // the next test does.
    EXPECT_EQ(s.TextColor, 0xC0C0C0u);
    EXPECT_TRUE(s.SemiTransparent);
    EXPECT_EQ(s.Layout, Layout::Diagonal);
    EXPECT_EQ(s.LogPath, "run.log");
}

TEST(CliOptions, TextWatermarkOptions) {
    // Mixes both ways of giving a value, "--font 黑体" as two arguments and "--size=quarter" as one.
    const JobSettings s = Request({"text", "样本", "--font", "黑体", "--size=quarter", "--color",
                                   "1E90FF", "--opaque", "--horizontal", "a.docx"})
                              .settings;
    EXPECT_EQ(s.FontName, "黑体");
    EXPECT_EQ(s.SizeMode, TextSize::Quarter);
    // 1E90FF has red 1E, green 90 and blue FF; with blue in the highest byte and red in the lowest
    // it becomes FF901E.
    EXPECT_EQ(s.TextColor, 0xFF901Eu) << "red goes to the lowest byte";
    EXPECT_FALSE(s.SemiTransparent);
    EXPECT_EQ(s.Layout, Layout::Horizontal);
    // No path is given here, and the parser is expected to accept that.
    EXPECT_EQ(Request({"text", "x", "--size", "half", "--color", "#ff0000"}).settings.SizeMode,
              TextSize::Half);
    // The leading # is optional and lower-case digits are accepted. Pure red ends up as 0x0000FF.
    EXPECT_EQ(Request({"text", "x", "--color", "#ff0000"}).settings.TextColor, 0x0000FFu);
    EXPECT_FALSE(s.ReplaceWatermarks);
    EXPECT_TRUE(Request({"text", "x", "--replace", "a"}).settings.ReplaceWatermarks);
    EXPECT_TRUE(Request({"picture", "logo.png", "--replace", "a"}).settings.ReplaceWatermarks);
}

// Each --scale value must lead to a list index, the text shown for it and, for the custom entry
// only, a percentage without its sign.
TEST(CliOptions, ScaleChoicesFollowTheScaleList) {
    struct Case {
        std::string Given;
        int Choice;
        std::string Text;
        std::string Percent;
    };
    // "50" and "50%" both select entry 6. A value outside the list, such as "80%", selects entry 7
    // (自定义, custom) and leaves "80" as the percentage. A lone "%" is accepted as custom with an
    // empty percentage, while "0%" and "40000%" are refused in BadUsageIsRefusedWithItsOwnReason.
    const std::vector<Case> cases{
        {"auto", 0, "自动", ""},        {"page", 1, "页面大小", ""}, {"500%", 2, "500%", ""},
        {"200%", 3, "200%", ""},        {"150%", 4, "150%", ""},     {"100%", 5, "100%", ""},
        {"50%", 6, "50%", ""},          {"50", 6, "50%", ""},        {"80%", 7, "自定义", "80"},
        {"12.5%", 7, "自定义", "12.5"}, {"%", 7, "自定义", ""},
    };
    for (const Case& c : cases) {
        const JobRequest request = Request({"picture", "logo.png", "--scale", c.Given, "a.docx"});
        EXPECT_EQ(request.settings.ScaleChoice, c.Choice) << c.Given;
        EXPECT_EQ(request.ScaleText, c.Text) << c.Given;
        EXPECT_EQ(request.settings.ScalePercent, c.Percent) << c.Given;
    }
    // Without --scale the choice is the automatic one, and washout is on until --no-washout turns
    // it off.
    const JobRequest plain = Request({"picture", "logo.png", "a.docx"});
    EXPECT_EQ(plain.settings.ScaleChoice, kScaleAuto);
    EXPECT_EQ(plain.settings.PicturePath, "logo.png");
    EXPECT_TRUE(plain.settings.Washout);
    EXPECT_FALSE(Request({"picture", "logo.png", "--no-washout"}).settings.Washout);
}

TEST(CliOptions, RemovalAndDeletionSettings) {
    // --pictures sets ClearPictures and --wordart sets ClearTextEffects. The checks below make
    // sure that neither is on by default nor brings in ClearAllHeaderShapes, which has an option
    // of its own.
    const JobSettings removal = Request({"remove", "--pictures", "--wordart", "d"}).settings;
    EXPECT_EQ(removal.Operation, Operation::RemoveWatermarks);
    EXPECT_TRUE(removal.ClearPictures);
    EXPECT_TRUE(removal.ClearTextEffects);
    EXPECT_FALSE(Request({"remove", "d"}).settings.ClearPictures);
    EXPECT_FALSE(removal.ClearAllHeaderShapes);
    EXPECT_TRUE(Request({"remove", "--all-header-shapes", "d"}).settings.ClearAllHeaderShapes);

    // Width and Height are the arguments as typed, WidthText and HeightText what the request must
    // hold. 0.126 rounds up to 0.13, and 2.999 becomes "3." with its point kept. ".5" gains no
    // leading zero, and an empty width or the malformed "1.2.345" passes through unchanged.
    struct Case {
        std::string Width, Height, WidthText, HeightText;
    };
    // A third decimal is rounded away as the window's size fields do.
    for (const Case& c : std::vector<Case>{{"4", "3", "4", "3"},
                                           {"1.234", "0.126", "1.23", "0.13"},
                                           {"2.999", ".5", "3.", ".5"},
                                           {"", "3", "", "3"},
                                           {"1.2.345", "3", "1.2.345", "3"}}) {
        const JobRequest request = Request({"delete-pictures", c.Width, c.Height, "d"});
        EXPECT_EQ(request.settings.Operation, Operation::DeletePicturesBySize);
        EXPECT_EQ(request.DeleteWidthText, c.WidthText) << c.Width;
        EXPECT_EQ(request.DeleteHeightText, c.HeightText) << c.Height;
    }
}

TEST(CliOptions, CommonOptionsAndPaths) {
    // Covers the accepted spellings in one line: bundled short flags (-rq), a value attached to
    // its short option (-j4), values after = or as the next argument, and options that follow a
    // path. After "--" even "-b.docx" is a path.
    const CliOptions o = Parsed({"remove", "-rq", "-j4", "--log=x.log", "a", "--output", "out",
                                 "--dry-run", "--engine", "word", "--", "-b.docx"});
    EXPECT_TRUE(o.Recursive);
    EXPECT_TRUE(o.Quiet);
    EXPECT_EQ(o.Jobs, 4u);
    EXPECT_EQ(o.LogPath, "x.log");
    EXPECT_EQ(o.OutputDir, "out");
    EXPECT_TRUE(o.DryRun);
    EXPECT_EQ(o.Engine, EngineChoice::Word);
    EXPECT_EQ(o.Paths, (std::vector<std::string>{"a", "-b.docx"}));

    const CliOptions defaults = Parsed({"remove", "a", "b"});
    // 0 means that no job count was given; an explicit "-j 0" is a usage error.
    EXPECT_EQ(defaults.Jobs, 0u);
    EXPECT_EQ(defaults.Engine, EngineChoice::Auto);
    // LogPath is optional, so a missing --log can be told apart from any given name.
    EXPECT_FALSE(defaults.LogPath.has_value());
    EXPECT_EQ(Parsed({"remove", "-j", "2", "a"}).Jobs, 2u);
}

// An empty command line asks for help too, and -h wins even after a command with its argument.
TEST(CliOptions, HelpAndVersion) {
    EXPECT_TRUE(std::holds_alternative<ShowHelp>(ParseCommandLine({})));
    EXPECT_TRUE(std::holds_alternative<ShowHelp>(ParseCommandLine({"--help"})));
    EXPECT_TRUE(std::holds_alternative<ShowHelp>(ParseCommandLine({"text", "x", "-h"})));
    EXPECT_TRUE(std::holds_alternative<ShowVersion>(ParseCommandLine({"--version"})));
}

// Compares whole messages, so a change of wording in the parser has to be repeated here.
TEST(CliOptions, BadUsageIsRefusedWithItsOwnReason) {
    struct Case {
        std::vector<std::string> Args;
        std::string Message;
    };
    // Options belong to their command: --pictures is fine for remove but unknown to text. "-4" is
    // taken for an option, not a negative width. A missing value (--log at the end) and an empty
    // one (--output=) have different messages. The custom scale runs from 1% to 32767%, so 0% and
    // 40000% fall just outside the rule on either side.
    const std::vector<Case> refused{
        {{"stamp", "a.docx"}, "未知命令：stamp"},
        {{"text"}, "text 命令缺少水印文字"},
        {{"picture"}, "picture 命令缺少图片文件"},
        {{"delete-pictures", "4"}, "delete-pictures 命令需要宽度和高度（厘米）"},
        {{"delete-pictures", "4cm", "3", "a"}, "宽度须为厘米数：4cm"},
        {{"delete-pictures", "-4", "3", "a"}, "未知选项：-4"},
        {{"text", "x", "--size", "big", "a"}, "--size 只能是 page、half 或 quarter：big"},
        {{"text", "x", "--color", "GGGGGG", "a"}, "--color 须为六位十六进制 RRGGBB：GGGGGG"},
        {{"text", "x", "--color", "12345", "a"}, "--color 须为六位十六进制 RRGGBB：12345"},
        {{"text", "x", "--pictures", "a"}, "未知选项：--pictures"},
        {{"text", "x", "--opaque=yes", "a"}, "选项 --opaque 不带参数"},
        {{"picture", "p.png", "--scale", "0%", "a"},
         "--scale 只能是 auto、page、500%、200%、150%、100%、50% 或 1% 到 32767% 之间的百分比：0%"},
        {{"picture", "p.png", "--scale", "40000%", "a"},
         "--scale 只能是 auto、page、500%、200%、150%、100%、50% 或 1% 到 32767% "
         "之间的百分比：40000%"},
        {{"picture", "p.png", "--scale", "abc", "a"},
         "--scale 只能是 auto、page、500%、200%、150%、100%、50% 或 1% 到 32767% "
         "之间的百分比：abc"},
        {{"remove", "-j", "0", "a"}, "-j/--jobs 须为 1 到 1024 之间的整数：0"},
        {{"remove", "-j", "many", "a"}, "-j/--jobs 须为 1 到 1024 之间的整数：many"},
        {{"remove", "-x", "a"}, "未知选项：-x"},
        {{"remove", "--engine", "wps", "a"},
         "--engine 只能是 auto、builtin、libreoffice 或 word：wps"},
        {{"remove", "a", "--log"}, "选项 --log 缺少参数"},
        {{"remove", "--output=", "a"}, "--output 需要一个文件夹"},
    };
    for (const auto& c : refused) {
        const ParseResult result = ParseCommandLine(c.Args);
        const auto* error = std::get_if<UsageError>(&result);
        // ASSERT rather than EXPECT, because the next line dereferences error.
        ASSERT_NE(error, nullptr) << ::testing::PrintToString(c.Args);
        EXPECT_EQ(error->Message, c.Message) << ::testing::PrintToString(c.Args);
    }
}

#ifndef _WIN32
// A path taken as it is, or a relative one joined to the working folder read once, must be
// exactly what the library's way makes of it; anything with ".", "..", a doubled separator goes
// the library's way.
TEST(AbsolutePathText, TakesANormalAbsolutePathAsItIs) {
    // The reference result: absolute() adds the current working folder to a relative path, and
    // lexically_normal() resolves dots and doubled separators in the text alone, without following
    // links on disk.
    const auto libraryWay = [](const std::string& path) {
        return cli::Utf8FromPath(
            std::filesystem::absolute(cli::PathFromUtf8(path)).lexically_normal());
    };
    // What the library makes of a relative path in another working folder.
    const auto libraryWayFrom = [](const std::string& folder, const std::string& path) {
        return cli::Utf8FromPath(
            (cli::PathFromUtf8(folder) / cli::PathFromUtf8(path)).lexically_normal());
    };
    // AsItIs is what IsAbsoluteAndNormal must answer. Dots count only when they make up a whole
    // name, so ".hidden" and "a..b.docx" are normal, and so is a single separator at the end. Rows
    // with both flags false need the library's way.
    const struct {
        const char* Path;
        bool AsItIs;
        bool Joined = false;  // relative, of normal names: joined to the working folder
    } cases[] = {
        {"/", true},
        {"/docs/报告.docx", true},
        {"/docs/sub/", true},
        {"/docs/.hidden/a..b.docx", true},
        {"/docs/./a.docx", false},
        {"/docs/sub/../a.docx", false},
        {"/docs//a.docx", false},
        {"//docs/a.docx", false},
        {"/docs/.", false},
        {"/docs/..", false},
        {"/docs/sub//", false},
        {"docs/a.docx", false, true},
        {"报告.docx", false, true},
        {"docs/sub/", false, true},
        {".hidden/a..b.docx", false, true},
        {"./a.docx", false},
        {"docs/../a.docx", false},
        {"docs//a.docx", false},
        {"docs/.", false},
        {"..", false},
        {"", false},
    };
    // Read once and handed to every call below that takes a folder.
    const std::string workingFolder = cli::NormalWorkingFolder();
    ASSERT_FALSE(workingFolder.empty());
    for (const auto& c : cases) {
        EXPECT_EQ(cli::IsAbsoluteAndNormal(c.Path), c.AsItIs) << c.Path;
        if (c.AsItIs) {
            // Checks the table itself: a path marked as it is must come out of the library
            // unchanged.
            EXPECT_EQ(libraryWay(c.Path), c.Path);
        }
        // The empty path is tested with IsAbsoluteAndNormal only.
        if (*c.Path != '\0') {
            EXPECT_EQ(cli::AbsolutePathText(c.Path), libraryWay(c.Path)) << c.Path;
            // Passing the folder in must give the same text as letting the function find it.
            EXPECT_EQ(cli::AbsolutePathText(c.Path, workingFolder), libraryWay(c.Path)) << c.Path;
            // Joined to the root folder, which ends with its separator.
            if (c.AsItIs || c.Joined) {
                // "docs/a.docx" must become "/docs/a.docx" here, without a second separator after
                // the root. An absolute path ignores the folder and comes back unchanged.
                EXPECT_EQ(cli::AbsolutePathText(c.Path, "/"),
                          c.AsItIs ? c.Path : libraryWayFrom("/", c.Path))
                    << c.Path;
            }
        }
    }
}
#endif

}  // namespace
}  // namespace inkveil::testing
