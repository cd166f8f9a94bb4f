/*
 * Turns the arguments into options, a request for help or the version, or a usage error.
 * ParseCommandLine takes the command from the first argument and joins the common options with the
 * command's own into one table. ReadArguments looks each option up there and runs its handler,
 * which writes into the shared ParseState, while other arguments collect as positional ones.
 * TakeOperands must come after that, as it splits the finished list into the command's operands
 * and the paths. Errors travel as optional texts: a filled one ends the parse, an empty one means
 * go on.
 */
#include "cli/cli_options.h"

#include <charconv>
#include <functional>
#include <map>

#include "watermark/number_text.h"
#include "watermark/word.h"

namespace inkveil::cli {
namespace {

// The limit is also spelled out in the message of ParseJobs, so the two must change together.
constexpr unsigned kMaxJobs = 1024;

// Help and version are only noted while reading, so a wrong option after them is still reported:
// "text --help --nothing" is a usage error.
struct ParseState {
    CliOptions options;
    std::vector<std::string> positional;
    bool help = false;
    bool version = false;
};

// An option's handler gets its value (empty for a switch) and gives an error text, or nothing.
using Handler = std::function<std::optional<std::string>(ParseState&, const std::string&)>;

// TakesValue tells ReadArguments whether to look for a value before it calls Apply, so a handler
// need not check whether one was given.
struct OptionSpec {
    bool TakesValue;
    Handler Apply;
};

// What the window's number fields let through: digits and points.
bool PassesNumberFilter(const std::string& text) {
    // Only the characters are checked, not their arrangement: "1.5" passes and so does "1.2.3",
    // while "-5" and "1e3" do not.
    return !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
}

// The custom percentage becomes a 16-bit whole number of percent when it is used; nothing
// below 1% makes a picture.
bool IsUsablePercent(const std::string& text) {
    // The filter comes first so that signs, exponents and spaces never reach the conversion.
    if (!PassesNumberFilter(text)) {
        return false;
    }
    try {
        // A conversion that throws AutomationError makes the percentage unusable and is reported
        // like any other wrong value, instead of leaving the parser as an exception.
        return ToWholeNumber(text) >= 1;
    } catch (const word::AutomationError&) {
        return false;
    }
}

// The target is written only when the value is accepted; the other Parse functions for single
// options keep the same rule. Names must match exactly, so "Page" is refused.
std::optional<std::string> ParseSize(const std::string& value, TextSize& sizeMode) {
    static const std::map<std::string, TextSize> kSizes{
        {"page", TextSize::WholePage}, {"half", TextSize::Half}, {"quarter", TextSize::Quarter}};
    const auto found = kSizes.find(value);
    if (found == kSizes.end()) {
        return "--size 只能是 page、half 或 quarter：" + value;
    }
    sizeMode = found->second;
    return std::nullopt;
}

std::optional<std::string> ParseColor(const std::string& value, std::uint32_t& color) {
    const std::string hex = !value.empty() && value[0] == '#' ? value.substr(1) : value;
    std::uint32_t rgb = 0;
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
    // All three tests are needed. The length refuses "FFF", which parses well, and the end test
    // refuses "12345G", where parsing stops at the G without an error. The error test catches a
    // text with no leading hexadecimal digit.
    if (hex.size() != 6 || error != std::errc{} || end != hex.data() + hex.size()) {
        return "--color 须为六位十六进制 RRGGBB：" + value;
    }
    const std::uint32_t red = (rgb >> 16) & 0xFF;
    const std::uint32_t green = (rgb >> 8) & 0xFF;
    const std::uint32_t blue = rgb & 0xFF;
    // The bytes change order, since the text has red first and the stored colour has it lowest:
    // FF8000 becomes 0x0080FF.
    color = red | (green << 8) | (blue << 16);
    return std::nullopt;
}

// The factor scales' words, as the messages list them: "500%、200%、150%、100%、50%".
std::string FactorScaleWords(const std::string& separator = "、") {
    std::string words;
    for (const PictureScale& scale : kPictureScales) {
        if (scale.Kind == ScaleKind::Factor) {
            // The separator goes in front of every word but the first, so none is left at the end.
            // The help text uses "|" for its syntax line and the default for its description.
            words += (words.empty() ? "" : separator) + std::string(scale.Option);
        }
    }
    return words;
}

std::optional<std::string> ParseScale(const std::string& value, CliOptions& options) {
    // With the sign added, "150" and "150%" find the same entry. An empty value becomes "%" and
    // ends up as a custom scale with an empty percentage.
    const std::string withSign = !value.empty() && value.back() == '%' ? value : value + "%";
    for (std::size_t i = 0; i < kPictureScales.size(); ++i) {
        const PictureScale& scale = kPictureScales[i];
        // Scales known by a word are compared with the value as typed, the others with the sign
        // added, so "page%" does not count as "page". An entry without an option word cannot be
        // chosen here.
        const bool named = scale.Kind == ScaleKind::FreeArea || scale.Kind == ScaleKind::Page;
        if (!scale.Option.empty() && scale.Option == (named ? value : withSign)) {
            // The choice is the position in kPictureScales, which is also the order of ScaleTexts,
            // so reordering that table changes what a stored number means.
            options.ScaleChoice = static_cast<int>(i);
            return std::nullopt;
        }
    }
    // Reached only when no listed scale matched: "200%" has already returned with its own entry,
    // while "75" goes on as custom with the text "75". The sign is cut off again because
    // ScalePercent holds the digits alone.
    const std::string percent = withSign.substr(0, withSign.size() - 1);
    // An empty percentage ("%") is left for the checks to ask for.
    if (!percent.empty() && !IsUsablePercent(percent)) {
        return "--scale 只能是 auto、page、" + FactorScaleWords() +
               " 或 1% 到 32767% 之间的百分比：" + value;
    }
    options.ScaleChoice = kScaleCustom;
    options.ScalePercent = percent;
    return std::nullopt;
}

std::optional<std::string> ParseJobs(const std::string& value, unsigned& jobs) {
    unsigned parsed = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    // The end test refuses "4x", and a number too large for unsigned comes back as an error from
    // from_chars. An explicit 0 is refused too, although it is the field's default; one per core
    // is had by leaving the option out.
    if (value.empty() || error != std::errc{} || end != value.data() + value.size() ||
        parsed == 0 || parsed > kMaxJobs) {
        return "-j/--jobs 须为 1 到 1024 之间的整数：" + value;
    }
    jobs = parsed;
    return std::nullopt;
}

// Only the name is settled here; whether that engine can be used is found out later by
// MakeEngines.
std::optional<std::string> ParseEngine(const std::string& value, EngineChoice& engine) {
    static const std::map<std::string, EngineChoice> kEngines{
        {"auto", EngineChoice::Auto},
        {"builtin", EngineChoice::Builtin},
        {"libreoffice", EngineChoice::LibreOffice},
        {"word", EngineChoice::Word}};
    const auto found = kEngines.find(value);
    if (found == kEngines.end()) {
        return "--engine 只能是 auto、builtin、libreoffice 或 word：" + value;
    }
    engine = found->second;
    return std::nullopt;
}

// Wraps a setter as a handler that ignores its value and never reports an error; ReadArguments has
// by then refused a switch that was given a value.
Handler Switch(std::function<void(ParseState&)> set) {
    return [set](ParseState& state, const std::string&) -> std::optional<std::string> {
        set(state);
        return std::nullopt;
    };
}

// An option that names a file or folder: an empty value is refused with the message.
Handler RequiredPath(std::optional<std::string> CliOptions::*path, std::string whenEmpty) {
    // The captures are copies because the handler lives on in the option table after this function
    // returns. The member pointer lets one handler serve both OutputDir and Soffice.
    return [path, whenEmpty](ParseState& state,
                             const std::string& value) -> std::optional<std::string> {
        if (value.empty()) {
            return whenEmpty;
        }
        state.options.*path = value;
        return std::nullopt;
    };
}

// Built anew on each call, since ParseCommandLine merges the command's options into the result.
// The keys are the long names with their dashes, as ReadArguments looks them up.
std::map<std::string, OptionSpec> CommonOptions() {
    return {
        {"--recursive", {false, Switch([](ParseState& s) { s.options.Recursive = true; })}},
        {"--log",
         {true,
          [](ParseState& s, const std::string& v) -> std::optional<std::string> {
              // An empty value is stored as given here, unlike for --output, so LogPath can hold
              // an empty text.
              s.options.LogPath = v;
              return std::nullopt;
          }}},
        {"--jobs",
         {true, [](ParseState& s, const std::string& v) { return ParseJobs(v, s.options.Jobs); }}},
        {"--output", {true, RequiredPath(&CliOptions::OutputDir, "--output 需要一个文件夹")}},
        {"--dry-run", {false, Switch([](ParseState& s) { s.options.DryRun = true; })}},
        {"--engine",
         {true,
          [](ParseState& s, const std::string& v) { return ParseEngine(v, s.options.Engine); }}},
        {"--soffice",
         {true,
          RequiredPath(&CliOptions::Soffice, "--soffice 需要 LibreOffice 程序（soffice）的路径")}},
        {"--to-docx", {false, Switch([](ParseState& s) { s.options.ToDocx = true; })}},
        {"--quiet", {false, Switch([](ParseState& s) { s.options.Quiet = true; })}},
        {"--help", {false, Switch([](ParseState& s) { s.help = true; })}},
        {"--version", {false, Switch([](ParseState& s) { s.version = true; })}},
    };
}

// An option is known only to the commands that list it: "picture --font" is an unknown option.
// --replace appears under two commands and sets the same field. --opaque and --no-washout clear
// fields that start as true, so leaving them out keeps the default.
std::map<std::string, OptionSpec> OperationOptions(inkveil::Operation operation) {
    switch (operation) {
        case inkveil::Operation::AddTextWatermark:
            return {
                {"--font",
                 {true,
                  [](ParseState& s, const std::string& v) -> std::optional<std::string> {
                      s.options.FontName = v;
                      return std::nullopt;
                  }}},
                {"--size",
                 {true, [](ParseState& s,
                           const std::string& v) { return ParseSize(v, s.options.SizeMode); }}},
                {"--color",
                 {true, [](ParseState& s,
                           const std::string& v) { return ParseColor(v, s.options.TextColor); }}},
                {"--opaque",
                 {false, Switch([](ParseState& s) { s.options.SemiTransparent = false; })}},
                {"--horizontal",
                 {false, Switch([](ParseState& s) { s.options.Horizontal = true; })}},
                {"--replace", {false, Switch([](ParseState& s) { s.options.Replace = true; })}},
            };
        case inkveil::Operation::AddPictureWatermark:
            return {
                {"--scale",
                 {true,
                  [](ParseState& s, const std::string& v) { return ParseScale(v, s.options); }}},
                {"--no-washout", {false, Switch([](ParseState& s) { s.options.Washout = false; })}},
                {"--replace", {false, Switch([](ParseState& s) { s.options.Replace = true; })}},
            };
        case inkveil::Operation::RemoveWatermarks:
            return {
                {"--pictures",
                 {false, Switch([](ParseState& s) { s.options.ClearPictures = true; })}},
                {"--wordart",
                 {false, Switch([](ParseState& s) { s.options.ClearTextEffects = true; })}},
                {"--all-header-shapes",
                 {false, Switch([](ParseState& s) { s.options.AllHeaderShapes = true; })}},
            };
        // Deleting pictures by size has operands but no options of its own.
        default:
            return {};
    }
}

// Every long name here must also be in CommonOptions, because ReadArguments uses the result of
// that look-up without testing it.
const std::map<char, std::string> kShortOptions{
    {'r', "--recursive"}, {'j', "--jobs"}, {'q', "--quiet"}, {'h', "--help"}};

std::optional<inkveil::Operation> CommandOperation(const std::string& command) {
    static const std::map<std::string, inkveil::Operation> kCommands{
        {"text", inkveil::Operation::AddTextWatermark},
        {"picture", inkveil::Operation::AddPictureWatermark},
        {"remove", inkveil::Operation::RemoveWatermarks},
        {"delete-pictures", inkveil::Operation::DeletePicturesBySize}};
    const auto found = kCommands.find(command);
    if (found == kCommands.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Reads the options and the positional arguments after the command.
std::optional<std::string> ReadArguments(const std::vector<std::string>& args, std::size_t first,
                                         const std::map<std::string, OptionSpec>& optionTable,
                                         ParseState& state) {
    bool optionsEnded = false;
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as positional, and after "--" everything does:
        // "text -- -draft- a.docx" gives the text "-draft-" and one path.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            state.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // One option name with its value: --name=value, --name value, -j4, -j 4; a group of
        // switches: -rq.
        std::vector<std::pair<std::string, std::optional<std::string>>> given;
        if (arg.starts_with("--")) {
            const auto equals = arg.find('=');
            if (equals == std::string::npos) {
                given.emplace_back(arg, std::nullopt);
            } else {
                // Only the first equals sign splits, so "--font=a=b" has the value "a=b". "--log="
                // has an empty value, which still counts as given and does not use up the next
                // argument.
                given.emplace_back(arg.substr(0, equals), arg.substr(equals + 1));
            }
        } else {
            // In "-rj4" the r is a switch and j takes the remaining "4", which ends the group. In
            // "-rj 4" nothing follows the j, so its value is left open for the loop below.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                const auto shortName = kShortOptions.find(arg[k]);
                if (shortName == kShortOptions.end()) {
                    return "未知选项：-" + std::string(1, arg[k]);
                }
                const auto option = optionTable.find(shortName->second);
                if (option->second.TakesValue && k + 1 < arg.size()) {
                    given.emplace_back(shortName->second, arg.substr(k + 1));
                    break;
                }
                given.emplace_back(shortName->second, std::nullopt);
            }
        }
        // An open value in a short group can only belong to its last letter, so at most one
        // following argument is used up.
        for (auto& [name, value] : given) {
            const auto option = optionTable.find(name);
            if (option == optionTable.end()) {
                return "未知选项：" + name;
            }
            if (option->second.TakesValue && !value) {
                if (i + 1 >= args.size()) {
                    return "选项 " + name + " 缺少参数";
                }
                // The next argument is taken whatever it begins with, and moving i keeps the outer
                // loop from reading it again as an option or a path.
                value = args[++i];
            } else if (!option->second.TakesValue && value) {
                return "选项 " + name + " 不带参数";
            }
            // Handlers run in the order given and overwrite what is there, so "--jobs 2 --jobs 4"
            // leaves 4.
            if (auto error = option->second.Apply(state, value.value_or(""))) {
                return error;
            }
        }
    }
    return std::nullopt;
}

// Takes the command's own positional arguments off the front; the rest are the paths.
std::optional<std::string> TakeOperands(ParseState& state) {
    auto& positional = state.positional;
    auto& options = state.options;
    std::size_t taken = 0;
    switch (options.Operation) {
        case inkveil::Operation::AddTextWatermark:
            // Only a missing argument is refused; an empty one is passed on as the text.
            if (positional.empty()) {
                return std::string("text 命令缺少水印文字");
            }
            options.WatermarkText = positional[0];
            taken = 1;
            break;
        case inkveil::Operation::AddPictureWatermark:
            if (positional.empty()) {
                return std::string("picture 命令缺少图片文件");
            }
            options.PicturePath = positional[0];
            taken = 1;
            break;
        case inkveil::Operation::DeletePicturesBySize:
            // Both numbers must be there before either is read. In "delete-pictures 5 3 a.docx"
            // the width is 5, the height 3, and one path remains.
            if (positional.size() < 2) {
                return std::string("delete-pictures 命令需要宽度和高度（厘米）");
            }
            for (std::size_t k = 0; k < 2; ++k) {
                // An empty size passes, as an empty percentage does for --scale; other texts must
                // get through the number filter before the two-decimal rule is applied.
                if (!positional[k].empty() && !PassesNumberFilter(positional[k])) {
                    return std::string(k == 0 ? "宽度" : "高度") + "须为厘米数：" + positional[k];
                }
            }
            options.DeleteWidthText = ApplyTwoDecimalRule(positional[0]);
            options.DeleteHeightText = ApplyTwoDecimalRule(positional[1]);
            taken = 2;
            break;
        default:
            break;
    }
    // Each case has checked the count before setting taken, so the start cannot lie past the end.
    // The list may be empty: "text Draft" yields no paths and no error here.
    options.Paths.assign(positional.begin() + static_cast<std::ptrdiff_t>(taken), positional.end());
    return std::nullopt;
}

}  // namespace

const std::vector<std::string>& ScaleTexts() {
    // Filled on the first call and kept until the program ends, so the returned reference stays
    // valid. Every scale has its caption here, also one without an option word, which keeps
    // positions equal to ScaleChoice.
    static const std::vector<std::string> kTexts = [] {
        std::vector<std::string> texts;
        for (const PictureScale& scale : kPictureScales) {
            texts.emplace_back(scale.Caption);
        }
        return texts;
    }();
    return kTexts;
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    // Help and version may also come before the command.
    const std::size_t first = 0;
    // The empty test must come first, since args[first] would otherwise read past the end.
    if (args.empty() || args[first] == "help" || args[first] == "-h" || args[first] == "--help") {
        return ShowHelp{};
    }
    if (args[first] == "--version") {
        return ShowVersion{};
    }
    const auto operation = CommandOperation(args[first]);
    if (!operation) {
        return UsageError{"未知命令：" + args[first]};
    }
    ParseState state;
    state.options.Operation = *operation;
    auto optionTable = CommonOptions();
    // merge keeps the entry already present when a name occurs twice, so a common option would win
    // over a command's own; at present no name is in both.
    optionTable.merge(OperationOptions(*operation));
    if (auto error = ReadArguments(args, first + 1, optionTable, state)) {
        return UsageError{*error};
    }
    // Both requests are answered before the operands are checked, so "text --help" shows the help
    // instead of complaining about the missing text. Help wins when both are given.
    if (state.help) {
        return ShowHelp{};
    }
    if (state.version) {
        return ShowVersion{};
    }
    if (auto error = TakeOperands(state)) {
        return UsageError{*error};
    }
    return state.options;
}

std::string HelpText() {
    // The factor scales are inserted from the table, but defaults, limits and exit codes are typed
    // into the text, so a change to them elsewhere has to be repeated here. Line breaks and spaces
    // inside the raw strings are printed as they stand.
    return R"(用法：
  inkveil text 文字 [--font 字体] [--size page|half|quarter] [--color RRGGBB]
               [--opaque] [--horizontal] [--replace] [通用选项] 路径...
  inkveil picture 图片 [--scale auto|page|)" +
           FactorScaleWords("|") + R"(|N%] [--no-washout]
               [--replace] [通用选项] 路径...
  inkveil remove [--pictures] [--wordart] [--all-header-shapes] [通用选项] 路径...
  inkveil delete-pictures 宽度厘米 高度厘米 [通用选项] 路径...

对一批 Word 文档（.doc、.docx）执行一种水印操作，结果直接保存在原文档中
（使用 --output 时保存为副本）。

命令：
  text             添加文字水印（默认字体“宋体”、颜色 C0C0C0、整页大小、斜式、半透明）
  picture          添加图片水印（默认自动缩放、冲蚀）
  remove           清除原有水印和页面填充效果（保留页眉页脚中的标志、文本框和页码）
  delete-pictures  删除正文中宽度和高度等于给定厘米数的图片

文字水印选项：
  --font 字体        水印字体
  --size 尺寸        page 自动适应页面，half 二分之一页面，quarter 四分之一页面
  --color RRGGBB     水印颜色，十六进制红绿蓝
  --opaque           不透明（默认半透明）
  --horizontal       水平版式（默认斜式）
  --replace          替换原有水印：先清除要加水印的页眉中原有的水印

图片水印选项：
  --scale 缩放       auto 自动，page 页面大小，)" +
           FactorScaleWords() + R"(，或自定义 N%
  --no-washout       不冲蚀
  --replace          替换原有水印：先清除要加水印的页眉中原有的水印

清除水印选项：
  --pictures         同时清除文档所有插入图片
  --wordart          同时清除文档所有艺术字效果
  --all-header-shapes  清除页眉页脚所有图形（不只是水印）

通用选项：
  -r, --recursive    文件夹参数包括其子文件夹
  --log 文件         处理失败的文档追加记录到此日志文件
  -j, --jobs N       同时处理的文档数（默认为处理器核心数；使用 Word 时总是 1）
  --output 文件夹    不改动原文档，把处理后的副本写到此文件夹，保持相对路径
  --dry-run          只列出将要处理的文档及各自使用的引擎，不做任何改动
  --engine 引擎      auto 自动选择（默认）：.docx 用内置引擎，.doc 用 Word 或 WPS（Windows 上
                     已安装时），否则经 LibreOffice 转换后用内置引擎；builtin 只用内置引擎
                     （不处理 .doc）；libreoffice .doc 一律经 LibreOffice；word 全部使用
                     Microsoft Word（仅 Windows）
  --soffice 路径     LibreOffice 程序（soffice）的位置；默认在 PATH、常用安装位置中查找，
                     也可用环境变量 INKVEIL_SOFFICE 指定（设为空则不使用 LibreOffice）
  --to-docx          .doc 文档处理后另存为同名 .docx（放在原文档旁，不覆盖已有文件），
                     .doc 文档保持不变
  -q, --quiet        不显示进度和汇总
  -h, --help         显示本帮助
  --version          显示版本

路径可以是文档或文件夹：文档按给定处理；文件夹加入其中的 .doc、.docx 文档
（不含以“~$”开头的临时文件）。同一文档只处理一次。以“-”开头的文字或路径请写在“--”之后。

退出状态：0 全部处理成功；1 有文档处理失败；2 用法错误或检查未通过（未做任何改动）；
130 被 Ctrl-C 中断（正在处理的文档处理完毕，其余文档未改动；再按一次立即退出）。
)";
}

}  // namespace inkveil::cli
