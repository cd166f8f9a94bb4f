// The real executable on real documents in scratch folders.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cli_harness.h"

namespace inkveil::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLetter = "documents/通知.docx";
constexpr const char* kReport = "documents/quarterly-report.docx";
constexpr const char* kContract = "documents/contracts/contract.docx";
// Searched for in the headers to tell whether a watermark is there. The samples must not hold this
// text themselves, or the checks for its absence would fail.
constexpr const char* kMark = "测试水印Q7";

// The prefix takes in the header parts but not their relationships, whose names start with
// word/_rels/header and are read separately where needed.
std::string Headers(const fs::path& docx) {
    return PartsText(docx, "word/header");
}

// Log lines without their date and time.
std::vector<std::string> Lines(const std::string& text) {
    // The stamp differs between runs, so dropping it is what lets two logs be compared. Empty
    // lines go too, so the size of the result is the number of entries.
    std::vector<std::string> lines = LinesAfterTab(text);
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    return lines;
}

// Removes a tree whose paths may be too long for the system, working relative to each folder.
void RemoveTreeAt(int parent, const char* name) {
    // Opening fails for a plain file because of O_DIRECTORY and for a symbolic link because of
    // O_NOFOLLOW. Both are then unlinked by name, so a link is removed and not what it points to.
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (folder < 0) {
        unlinkat(parent, name, 0);
        return;
    }
    // closedir closes the descriptor given to fdopendir. The duplicate is spent on that, so folder
    // stays open for the calls on the children.
    DIR* listing = fdopendir(dup(folder));
    // The names are gathered and the listing closed before anything is deleted, so the folder does
    // not change while it is being read, and each level of the recursion holds one descriptor
    // instead of two.
    std::vector<std::string> names;
    while (const dirent* entry = listing ? readdir(listing) : nullptr) {
        if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
            names.emplace_back(entry->d_name);
    }
    if (listing)
        closedir(listing);
    for (const std::string& child : names)
        RemoveTreeAt(folder, child.c_str());
    close(folder);
    // AT_REMOVEDIR works on an empty folder alone, so this has to come after the children are
    // gone.
    unlinkat(parent, name, AT_REMOVEDIR);
}

void RemoveDeepTree(const fs::path& top) {
    // The top path is short enough to be passed whole. From there on each call gets a single name
    // relative to an open folder, so no long path is ever built.
    RemoveTreeAt(AT_FDCWD, top.c_str());
}

// Unlike Lines, this keeps tabs and empty lines. A break at the very end adds no empty line:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> OutputLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\n', start);
        // Without a further break end is npos, and npos - start is still longer than what is left,
        // so substr takes the rest of the text.
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(CliEndToEnd, EachOperationChangesTheDocument) {
    ScratchFolder scratch;
    const fs::path letter = scratch / "letter.docx";
    const fs::path contract = scratch / "contract.docx";
    CopySample(kLetter, letter);
    CopySample(kContract, contract);

    CliRun run = RunInkveil({"text", kMark, "--color", "FF0000", "letter.docx", "contract.docx"},
                            scratch.Path());
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_NE(run.Out.find("共 2 个文档：成功 2 个，失败 0 个"), std::string::npos) << run.Out;
    EXPECT_NE(Headers(letter).find(kMark), std::string::npos);
    EXPECT_NE(Headers(contract).find(kMark), std::string::npos);
    // This text is in the contract's own headers. It must survive both the adding of a watermark
    // here and the removal below.
    EXPECT_NE(Headers(contract).find("附件：价格表（横向）"), std::string::npos);

    run = RunInkveil({"remove", "contract.docx"}, scratch.Path());
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Headers(contract).find(kMark), std::string::npos);
    EXPECT_NE(Headers(contract).find("附件：价格表（横向）"), std::string::npos)
        << "header text is not a watermark";

    const fs::path report = scratch / "report.docx";
    CopySample(kReport, report);
    // The report has pictures of its own, so the new one shows as a growth of this count and not
    // as the mere presence of a media part.
    const int mediaBefore = CountParts(report, "word/media/");
    run = RunInkveil({"picture", (SamplesFolder() / "logo.png").string(), "--scale", "80%",
                      "--no-washout", "report.docx"},
                     scratch.Path());
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_GT(CountParts(report, "word/media/"), mediaBefore);
    // The relationship shows that the picture is tied to a header and not just stored in the
    // package.
    EXPECT_NE(PartsText(report, "word/_rels/header").find("image"), std::string::npos);

    // The report holds a 4 x 3 cm and an 8 x 6 cm picture.
    ASSERT_EQ(Occurrences(PartsText(report, "word/document.xml"), "<pic:pic"), 2);
    // The first number is the width and the second the height, in centimetres. That matches the 4
    // x 3 picture and leaves the 8 x 6 one, so the count falls from 2 to 1.
    run = RunInkveil({"delete-pictures", "4", "3", "report.docx"}, scratch.Path());
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Occurrences(PartsText(report, "word/document.xml"), "<pic:pic"), 1);
}

TEST(CliEndToEnd, RefusedRunsSayWhyTouchNothingAndExitWith2) {
    ScratchFolder scratch;
    const fs::path doc = scratch / "doc.docx";
    CopySample(kLetter, doc);
    // Read once and compared after each case, so a change made by any of them shows.
    const std::string before = ReadFile(doc);
    // Passed as a full path because the program runs with the scratch folder as its working
    // folder.
    const std::string logo = (SamplesFolder() / "logo.png").string();
    struct Case {
        std::vector<std::string> Args;
        std::string Message;
    };
    // Each case pairs the arguments with a piece of the message expected on the error stream.
    // Where several things are wrong, the order of the checks shows: with both sizes empty the
    // height is asked for first, and with the height given the width is.
    const std::vector<Case> cases{
        {{"text", kMark}, "没有需要处理的文档！"},
        {{"text", kMark, "empty"}, "没有需要处理的文档！"},
        {{"picture", "  ", "doc.docx"}, "请选择图片！"},
        {{"text", "  ", "doc.docx", "--log", "x.log"}, "请输入水印文字！"},
        {{"delete-pictures", "", "", "doc.docx"}, "请输入要删除的图片的高度是多少厘米？"},
        {{"delete-pictures", "", "3", "doc.docx"}, "请输入要删除的图片的宽度是多少厘米？"},
        {{"delete-pictures", "1.2.3", "3", "doc.docx"}, "图片的宽度不是有效的数字！"},
        {{"remove", "--log", "  ", "doc.docx"}, "请输入日志文件名！"},
        {{"picture", logo, "--scale", "%", "doc.docx"}, "请输入缩放百分比！"},
        {{"picture", "missing.png", "doc.docx"}, "找不到图片文件："},
        {{"text", kMark, "doc.docx", "missing.docx"}, "找不到文件或文件夹：missing.docx"},
        {{"text", kMark, "--engine", "word", "doc.docx"}, "Word 自动化"},
        {{"text", kMark, "--size", "huge", "doc.docx"}, "--size"},
        {{"stamp", "doc.docx"}, "未知命令：stamp"},
        // A log that cannot be appended to would swallow every failure of the run.
        {{"text", kMark, "--log", "missing/x.log", "doc.docx"}, "无法写入日志文件 missing/x.log"},
        {{"text", kMark, "--log", "doc.docx/x.log", "doc.docx"}, "无法写入日志文件"},
        {{"text", kMark, "--log", "empty", "doc.docx"}, "这是一个文件夹"},
    };
    // Serves two cases: as a folder holding no documents, and as a log path that turns out to be a
    // folder.
    fs::create_directory(scratch / "empty");
    for (const Case& c : cases) {
        const CliRun run = RunInkveil(c.Args, scratch.Path());
        // Status 2 means the run was refused before it started. A run that started and had failing
        // documents ends with 1, as the tests below expect.
        EXPECT_EQ(run.Status, 2) << c.Message;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "") << c.Message;
        EXPECT_EQ(ReadFile(doc), before) << c.Message;
        // One case names x.log along with an empty watermark text, so the refusal must come before
        // the log file is made.
        EXPECT_FALSE(fs::exists(scratch / "x.log"));
    }
}

TEST(CliEndToEnd, FailingDocumentsAreLoggedInListOrderWhateverTheJobs) {
    ScratchFolder scratch;
    std::vector<std::string> args{"text", kMark, "--log", "run.log"};
    std::vector<std::string> names;
    // Places in the list, counted from 0. They lie apart so that with several jobs the failures
    // can come up on different workers and out of order.
    const std::vector<std::size_t> broken{1, 4, 10};
    for (std::size_t i = 0; i < 12; ++i) {
        names.push_back("doc" + std::to_string(i) + ".docx");
        args.push_back(names.back());
    }
    // Has to run before each pass: the documents would otherwise still carry the watermark of the
    // pass before, and the log is appended to, so old lines would be counted again.
    const auto prepare = [&] {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (std::find(broken.begin(), broken.end(), i) != broken.end()) {
                WriteFile(scratch / names[i], "not a document, only text");
            } else {
                CopySample(kLetter, scratch / names[i]);
            }
        }
        fs::remove(scratch / "run.log");
    };

    std::vector<std::vector<std::string>> logs;
    std::vector<std::vector<std::string>> reported;
    // One job gives the order to compare with, four jobs must give the same.
    for (const char* jobs : {"1", "4"}) {
        prepare();
        std::vector<std::string> withJobs = args;
        withJobs.insert(withJobs.end(), {"-j", jobs});
        const CliRun run = RunInkveil(withJobs, scratch.Path());
        EXPECT_EQ(run.Status, 1) << jobs;
        EXPECT_NE(run.Out.find("共 12 个文档：成功 9 个，失败 3 个"), std::string::npos) << run.Out;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool isBroken = std::find(broken.begin(), broken.end(), i) != broken.end();
            if (isBroken) {
                // A document that fails keeps its bytes, so the broken files must still hold the
                // text that prepare wrote.
                EXPECT_EQ(ReadFile(scratch / names[i]), "not a document, only text");
            } else {
                EXPECT_NE(Headers(scratch / names[i]).find(kMark), std::string::npos) << i;
            }
        }
        logs.push_back(Lines(ReadFile(scratch / "run.log")));
        reported.push_back(Lines(run.Err));
    }
    // An ASSERT, because the loop below indexes logs[0] by the number of broken documents.
    ASSERT_EQ(logs[0].size(), broken.size());
    for (std::size_t k = 0; k < broken.size(); ++k) {
        const std::string entry = (scratch / names[broken[k]]).string();
        // The log names the full path, although the arguments were relative to the working folder.
        EXPECT_TRUE(logs[0][k].starts_with("处理" + entry + "处错：")) << logs[0][k];
    }
    // Logs first, then the error stream of both passes, are held against the log of the single
    // job. All three must match in text and in order.
    EXPECT_EQ(logs[1], logs[0]);
    EXPECT_EQ(reported[0], logs[0]) << "each failure is reported with its log line";
    EXPECT_EQ(reported[1], logs[0]);
}

// A document nested tens of thousands of levels deep once overflowed the stack of the worker
// that walked it, and the whole run died without log or summary.
TEST(CliEndToEnd, AnOverDeepDocumentIsLoggedAndTheOthersOfItsFolderAreProcessed) {
    ScratchFolder scratch;
    const fs::path folder = scratch / "folder";
    for (const char* name : {"a.docx", "b.docx", "c.docx", "deep.docx"})
        CopySample(kLetter, folder / name);
    std::string body = PartsText(folder / "deep.docx", "word/document.xml");
    std::string nested;
    // As many closing tags follow, so the part stays well formed and its depth is the one thing
    // wrong with it.
    for (int i = 0; i < 40000; ++i)
        nested += "<w:customXml w:element=\"x\">";
    nested += "<w:p/>";
    for (int i = 0; i < 40000; ++i)
        nested += "</w:customXml>";
    const auto at = body.find("<w:body>");
    ASSERT_NE(at, std::string::npos);
    // 8 is the length of <w:body>, so the nested elements become the first content of the body.
    body.insert(at + 8, nested);
    ReplacePart(folder / "deep.docx", "word/document.xml", body);
    // Read after the part is replaced, so the later comparison is with the deep document and not
    // with the plain copy of the letter.
    const std::string deepBefore = ReadFile(folder / "deep.docx");

    const CliRun run =
        RunInkveil({"text", kMark, "-j", "4", "--log", "run.log", "folder"}, scratch.Path());
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_NE(run.Out.find("共 4 个文档：成功 3 个，失败 1 个"), std::string::npos) << run.Out;
    for (const char* name : {"a.docx", "b.docx", "c.docx"})
        EXPECT_NE(Headers(folder / name).find(kMark), std::string::npos) << name;
    EXPECT_EQ(ReadFile(folder / "deep.docx"), deepBefore);
    const std::vector<std::string> log = Lines(ReadFile(scratch / "run.log"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("处理" + (folder / "deep.docx").string() + "处错："));
    // The message names the limit of 1000 levels, which the 40000 levels made above exceed by far.
    // It shows that the depth was refused and not something else in the file.
    EXPECT_NE(log[0].find("嵌套超过 1000 层"), std::string::npos) << log[0];
    // Four documents went in and four entries must be left, so neither the failing document nor
    // the three saved ones may leave a file beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4)
        << "no temporary file is left";
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false;  // the sanitizer's own bookkeeping dwarfs the figure
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Compilers that offer __has_feature tell of the sanitizer this way. The test sits in a nested #if
// because a preprocessor without __has_feature could not parse the call, even behind a defined()
// on the same line.
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif
#else
constexpr bool kMeasuresMemory = true;
#endif

// A letter whose body starts with 40 sections, each with a header of its own that holds 4 MiB
// of empty paragraphs: small enough for no single part to look like a zip bomb, 160 MiB to read
// and a few GiB to parse in all.
void MakeHeaderBomb(const fs::path& docx) {
    CopySample(kLetter, docx);
    std::string body = PartsText(docx, "word/document.xml");
    std::string relationships = PartsText(docx, "word/_rels/document.xml.rels");
    const std::string open =
        "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/"
        "wordprocessingml/2006/main\">";
    std::string header = open;
    // 6 is the length of <w:p/> and 8 that of the closing tag, so the loop stops while both still
    // fit and the finished part is at most 4 MiB, or 4194304 bytes.
    while (header.size() + 6 + 8 <= (4u << 20))
        header += "<w:p/>";
    header += "</w:hdr>";
    std::string sections;
    for (int i = 0; i < 40; ++i) {
        // The same number ties three things together: the section's reference, the relationship
        // with this id, and the part bomb<i>.xml it targets. The r prefix must already be declared
        // in the letter's document part.
        const std::string id = "rIdBomb" + std::to_string(i);
        sections += "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"" + id +
                    "\"/></w:sectPr></w:pPr></w:p>";
        // Inserted just before the last closing tag, so the new entries stay inside the root
        // element and follow those already there.
        relationships.insert(relationships.rfind("</Relationships>"),
                             "<Relationship Id=\"" + id +
                                 "\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                 "2006/relationships/header\" Target=\"bomb" +
                                 std::to_string(i) + ".xml\"/>");
        ReplacePart(docx, "word/bomb" + std::to_string(i) + ".xml", header);
    }
    // The sections go in front of the letter's own content, right after the 8 characters of
    // <w:body>.
    body.insert(body.find("<w:body>") + 8, sections);
    ReplacePart(docx, "word/document.xml", body);
    ReplacePart(docx, "word/_rels/document.xml.rels", relationships);
}

// Reading the headers to remove their shapes parses them: the parse bound stops it. Adding a
// watermark reads every header as text for the shape ids in use: the bound on what one
// document may inflate stops it. Either way the run stays within the memory the engine states
// for a document, and goes on with the next document.
TEST(CliEndToEnd, ABombOfManyPartsIsRefusedWithinTheMemoryBound) {
    ScratchFolder scratch;
    MakeHeaderBomb(scratch / "folder/bomb.docx");
    CopySample(kLetter, scratch / "folder/letter.docx");
    // Taken once the bomb is complete. Both cases must leave the file with these bytes, which also
    // means the second case meets the same bomb as the first.
    const std::string bombBefore = ReadFile(scratch / "folder/bomb.docx");
    // The order matters: the letter is checked for its watermark after the loop, so the case that
    // adds it must come after the one that removes.
    const struct {
        std::vector<std::string> Args;
        std::string Description;
    } cases[] = {
        {{"remove", "-j", "1", "folder"}, "所需的内存超过了每个文档 512 MiB 的上限"},
        {{"text", kMark, "-j", "1", "folder"}, "解压后共超过 128 MiB"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunInkveil(c.Args, scratch.Path());
        EXPECT_EQ(run.Status, 1) << run.Err;
        EXPECT_NE(run.Err.find(c.Description), std::string::npos) << run.Err;
        EXPECT_NE(run.Out.find("共 2 个文档：成功 1 个，失败 1 个"), std::string::npos) << run.Out;
        EXPECT_EQ(ReadFile(scratch / "folder/bomb.docx"), bombBefore);
        if (kMeasuresMemory) {
            // The figure is in KiB, so 1L << 20 is 1048576 KiB, which is 1 GiB. The limit covers
            // the whole process and so lies above the 512 MiB named for one document.
            EXPECT_LT(run.PeakMemoryKib, 1L << 20) << "KiB, more than the 1 GiB bound";
        }
    }
    EXPECT_NE(Headers(scratch / "folder/letter.docx").find(kMark), std::string::npos);
}

TEST(CliEndToEnd, OutputFolderMirrorsTheTreeAndLeavesOriginalsAlone) {
    ScratchFolder scratch;
    CopySample(kLetter, scratch / "src/a.docx");
    CopySample(kContract, scratch / "src/sub/b.docx");
    CopySample(kReport, scratch / "other/c.docx");
    CopySample(kReport, scratch / "other2/a.docx");
    // A source without write permission must still yield a copy with the watermark, while the
    // source keeps its bytes and its permissions, as checked below.
    fs::permissions(scratch / "src/sub/b.docx",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    std::vector<std::pair<fs::path, std::string>> originals;
    for (const char* name : {"src/a.docx", "src/sub/b.docx", "other/c.docx", "other2/a.docx"}) {
        originals.emplace_back(scratch / name, ReadFile(scratch / name));
    }

    // What lies in src lands directly under out, so src/sub/b.docx becomes out/sub/b.docx, and a
    // file named by itself goes to out under its own name. That gives src/a.docx and other2/a.docx
    // the same target, and the one listed first gets it.
    CliRun run =
        RunInkveil({"text", kMark, "-r", "src", "other/c.docx", "other2/a.docx", "--output", "out"},
                   scratch.Path());
    EXPECT_EQ(run.Status, 1) << "other2/a.docx clashes with src/a.docx";
    EXPECT_NE(run.Err.find((scratch / "other2/a.docx").string()), std::string::npos) << run.Err;
    for (const auto& [path, bytes] : originals) {
        EXPECT_EQ(ReadFile(path), bytes) << path;
    }
    EXPECT_EQ(fs::status(scratch / "src/sub/b.docx").permissions() & fs::perms::owner_write,
              fs::perms::none);
    for (const char* name : {"out/a.docx", "out/sub/b.docx", "out/c.docx"}) {
        EXPECT_NE(Headers(scratch / name).find(kMark), std::string::npos) << name;
    }
    EXPECT_EQ(Occurrences(PartsText(scratch / "out/a.docx", "word/document.xml"), "<pic:pic"), 0)
        << "out/a.docx is the copy of src/a.docx, not of other2/a.docx";

    // A second run never replaces what the first one wrote.
    const std::string written = ReadFile(scratch / "out/c.docx");
    // The target out/c.docx is there from the first run, so the document fails with status 1 and
    // the earlier result keeps its bytes, watermark included.
    run = RunInkveil({"remove", "other/c.docx", "--output", "out"}, scratch.Path());
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("输出文件已存在"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFile(scratch / "out/c.docx"), written);
}

TEST(CliEndToEnd, DryRunListsAndTouchesNothing) {
    ScratchFolder scratch;
    CopySample(kLetter, scratch / "docs/a.docx");
    CopySample(kLetter, scratch / "docs/sub/b.docx");
    // The results of an earlier run into an output folder inside the tree are no sources.
    CopySample(kLetter, scratch / "docs/out/a.docx");
    // The time is kept as well as the bytes, because a rewrite with the same content would show in
    // the time alone.
    const auto stamp = fs::last_write_time(scratch / "docs/a.docx");
    const std::string bytes = ReadFile(scratch / "docs/a.docx");

    const CliRun run = RunInkveil(
        {"text", kMark, "--dry-run", "-r", "docs", "--log", "run.log", "--output", "docs/out"},
        scratch.Path());
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Each line holds the source, its target and the engine, split by tabs. The file already in
    // docs/out is missing from the list although -r walks the whole tree.
    const std::vector<std::string> expected{
        (scratch / "docs/a.docx").string() + "\t" + (scratch / "docs/out/a.docx").string() +
            "\t内置引擎",
        (scratch / "docs/sub/b.docx").string() + "\t" + (scratch / "docs/out/sub/b.docx").string() +
            "\t内置引擎"};
    EXPECT_EQ(OutputLines(run.Out), expected);
    EXPECT_EQ(ReadFile(scratch / "docs/a.docx"), bytes);
    EXPECT_EQ(fs::last_write_time(scratch / "docs/a.docx"), stamp);
    // The target folder for b.docx would be needed in a real run. Listing it must not create it,
    // and the log file must not appear either.
    EXPECT_FALSE(fs::exists(scratch / "docs/out/sub"));
    EXPECT_FALSE(fs::exists(scratch / "run.log"));
}

// A long list is looked at on several threads before the run (each path's kind, each document's
// first bytes): what each entry gets, and the first missing path named, are those of its place.
// A file named is looked at with its kind, a document found in a folder after the list is made.
TEST(CliEndToEnd, LongListKeepsEachEntrysEngineAndTheFirstMissingPath) {
    ScratchFolder scratch;
    // The length is given because the engine is chosen by the first bytes of a file and the rest
    // is mere filling: 8 bytes and 504 zeros make 512.
    const std::string compound =
        std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
    const std::string letter = ReadFile(SamplesFolder() / kLetter);
    std::vector<std::string> args{"remove", "--dry-run", "-j", "4", "--soffice", "/bin/sh"};
    std::vector<std::string> expected;
    // Named first, then met again in its folder (listed once, here), whose other document is
    // listed at the end.
    WriteFile(scratch / "more/y.doc", letter);
    WriteFile(scratch / "more/x.docx", compound);
    args.push_back("more/y.doc");
    expected.push_back((scratch / "more/y.doc").string() + "\t内置引擎");
    for (int i = 0; i < 600; ++i) {
        // Every seventh is a legacy document, whatever its name says.
        const bool legacy = i % 7 == 3;
        const std::string name = "docs/" + std::to_string(i) + (i % 2 == 0 ? ".docx" : ".doc");
        WriteFile(scratch / name, legacy ? compound : letter);
        args.push_back(name);
        expected.push_back((scratch / name).string() + (legacy ? "\tLibreOffice" : "\t内置引擎"));
    }
    // Walking the folder meets y.doc again, which keeps its first place in the list, so x.docx is
    // the one line added at the end.
    args.push_back("more");
    expected.push_back((scratch / "more/x.docx").string() + "\tLibreOffice");
    CliRun run = RunInkveil(args, scratch.Path());
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(OutputLines(run.Out), expected);

    // There are 608 arguments: 7 up to more/y.doc, 600 documents and the folder. 608 - 101 = 507
    // replaces document 500, and 608 - 11 = 597 replaces document 590. Whichever thread finishes
    // first, the earlier of the two must be the one named.
    args[args.size() - 101] = "docs/missing-a.docx";
    args[args.size() - 11] = "docs/missing-b.docx";
    run = RunInkveil(args, scratch.Path());
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("找不到文件或文件夹：docs/missing-a.docx"), std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Err.find("missing-b"), std::string::npos) << run.Err;
}

TEST(CliEndToEnd, ReadOnlyDocumentIsProcessed) {
    ScratchFolder scratch;
    const fs::path doc = scratch / "locked.docx";
    CopySample(kLetter, doc);
    fs::permissions(doc, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const CliRun run = RunInkveil({"text", kMark, "locked.docx"}, scratch.Path());
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(Headers(doc).find(kMark), std::string::npos);
    // Saving puts a new file in place of the old one, so the permissions have to be carried over
    // for this to hold.
    EXPECT_EQ(fs::status(doc).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read)
        << "read-only again after processing";
}

// Two runs on the same folder at once, each adding its own watermark: a run that reports a
// document done has its watermark in it, so neither saved over the other's work.
TEST(CliEndToEnd, TwoRunsAtOnceNeverLoseEachOthersWork) {
    ScratchFolder scratch;
    constexpr int kCount = 40;
    std::vector<std::string> names;
    for (int i = 0; i < kCount; ++i) {
        names.push_back((scratch / ("docs/" + std::to_string(i) + ".docx")).string());
        CopySample(kReport, names.back());
    }
    fs::create_directories(scratch / "a");
    fs::create_directories(scratch / "b");
    // The two runs have different working folders, so the documents they share are passed as a
    // full path.
    const auto run = [&](const char* mark, const char* cwd, CliRun& result) {
        result = RunInkveil({"text", mark, "-j", "4", (scratch / "docs").string()}, scratch / cwd);
    };
    CliRun a;
    CliRun b;
    {
        // The threads join at the end of this block, so a and b are complete before they are read
        // below. std::ref is needed because a thread copies its arguments.
        std::jthread first(run, "甲方水印A1", "a", std::ref(a));
        std::jthread second(run, "乙方水印B2", "b", std::ref(b));
    }
    int both = 0;
    for (const std::string& name : names) {
        // The name is a full path, so it cannot match by accident: docs/1.docx is not part of
        // docs/11.docx.
        const bool aFailed = a.Err.find(name + "处错") != std::string::npos;
        const bool bFailed = b.Err.find(name + "处错") != std::string::npos;
        const std::string headers = Headers(name);
        // This holds both ways: a document not reported as failed must carry the run's watermark,
        // and one reported as failed must not.
        EXPECT_EQ(headers.find("甲方水印A1") != std::string::npos, !aFailed) << name << a.Err;
        EXPECT_EQ(headers.find("乙方水印B2") != std::string::npos, !bFailed) << name << b.Err;
        // Adds 1 when both runs saved the document. The total depends on how the runs happen to
        // overlap, so it is recorded at the end and not checked.
        both += !aFailed && !bFailed;
    }
    // Losing the race for a document is allowed, any other reason is not. So each error line must
    // say that another program has the document or that it was changed or replaced meanwhile.
    for (const CliRun* r : {&a, &b}) {
        for (const std::string& line : Lines(r->Err)) {
            EXPECT_TRUE(line.find("另一个程序处理") != std::string::npos ||
                        line.find("被改动或替换") != std::string::npos)
                << line;
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch / "docs"), fs::directory_iterator()),
              kCount)
        << "no temporary file is left behind";
    RecordProperty("DocumentsBothRunsSaved", both);
}

TEST(CliEndToEnd, ANameWithALineBreakCannotForgeALogLine) {
    ScratchFolder scratch;
    // Written out raw, this name would end one log line and begin another with a stamp, a tab and
    // an entry of its own.
    WriteFile(scratch / "a\n2026/1/1 0:00:00\t处理b.docx", "not a document");
    const CliRun run = RunInkveil({"remove", "--log", "run.log", "a\n2026/1/1 0:00:00\t处理b.docx"},
                                  scratch.Path());
    EXPECT_EQ(run.Status, 1) << run.Err;
    const std::string log = ReadFile(scratch / "run.log");
    // The one failure ends its line with a single line feed, so a second one could come only from
    // the name.
    EXPECT_EQ(Occurrences(log, "\n"), 1) << log;
    EXPECT_NE(log.find("a\\n2026/1/1 0:00:00\\t处理b.docx处错："), std::string::npos) << log;
}

// A run killed outright leaves its temporary files; the next run over the same folder removes
// them (their process is gone) and every document is either as it was or processed, never
// half written.
TEST(CliEndToEnd, TemporaryFilesOfAKilledRunAreRemovedByTheNextRun) {
    ScratchFolder scratch;
    const std::string original = ReadFile(SamplesFolder() / kReport);
    constexpr int kCount = 400;
    for (int i = 0; i < kCount; ++i) {
        WriteFile(scratch / ("docs/" + std::to_string(i) + ".docx"), original);
    }
    // Looks at the folder afresh on each call, since it serves as the signal to kill the run and
    // then to count what is left before and after the next run.
    const auto temporaryFiles = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(scratch / "docs")) {
            if (entry.path().filename().string().starts_with(".inkveil-"))
                found.push_back(entry.path());
        }
        return found;
    };
    // The kill is sent once a temporary file is seen, that is, while a save is under way. SIGKILL
    // cannot be caught, so the program gets no chance to clean up.
    const CliRun killed = RunInkveil(
        {"text", kMark, "-j", "4", "docs"}, scratch.Path(),
        [&] { return !temporaryFiles().empty(); }, SIGKILL);
    ASSERT_EQ(killed.Status, -1) << "killed by its signal";
    // May be 0 if the save seen ended before the signal arrived, so the number is recorded and
    // shown in messages but not required.
    const std::size_t left = temporaryFiles().size();

    const CliRun next = RunInkveil({"remove", "-j", "4", "docs"}, scratch.Path());
    // Status 0 means that all 400 documents could be read and processed, which a half written one
    // would prevent.
    EXPECT_EQ(next.Status, 0) << next.Err;
    EXPECT_EQ(temporaryFiles(), std::vector<fs::path>{}) << left << " were left by the killed run";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(scratch / "docs")) {
        ++files;
        EXPECT_EQ(Headers(entry.path()).find(kMark), std::string::npos) << entry.path();
    }
    EXPECT_EQ(files, kCount);
    RecordProperty("TemporaryFilesLeftByTheKilledRun", static_cast<int>(left));
}

// A folder tree deeper than the system's path limit: what lies beyond it fails with a message
// saying so, and what lies within it is processed.
TEST(CliEndToEnd, APathTooLongForTheSystemIsLoggedNotPassedBy) {
    ScratchFolder scratch;
    CopySample(kLetter, scratch / "top/near.docx");
    const std::string document = ReadFile(SamplesFolder() / kLetter);
    // Folders of 200 characters, reached relative to each other, as deep as leaves room for a
    // name: there a document whose path is one byte beyond the limit, and a folder too deep.
    int folder = open((scratch / "top").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    // Length of the path in bytes, kept by hand from here on, since the folders are reached by
    // descriptor and their full path is not built.
    std::size_t length = (scratch / "top").string().size();
    const std::string name(200, 'd');
    // On Linux PATH_MAX is 4096, so this goes on while the next folder of 201 bytes, slash
    // included, stays below 4046. Afterwards PATH_MAX - length lies between 51 and 251, which
    // still fits a single file name.
    while (length + 1 + name.size() < PATH_MAX - 50) {
        ASSERT_EQ(mkdirat(folder, name.c_str(), 0700), 0);
        const int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
        // The parent is closed as soon as the child is open, so one descriptor is held however
        // deep the tree gets.
        close(folder);
        folder = next;
        length += 1 + name.size();
    }
    const auto put = [&](int at, const std::string& file) {
        const int fd = openat(at, file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, document.data(), document.size()),
                  static_cast<ssize_t>(document.size()));
        close(fd);
    };
    // With length 4000 and PATH_MAX 4096 this gives 91 letters and .docx, 96 bytes in all. The
    // path is then 4000 + 1 + 96 = 4097 bytes, while the name by itself is valid.
    put(folder, std::string(PATH_MAX - length - 5, 'f') + ".docx");
    // The longest name a folder may have. It adds 256 bytes with its slash to a length of at least
    // PATH_MAX - 251, so the folder itself is already out of reach by its full path.
    const std::string longest(NAME_MAX, 'e');
    ASSERT_EQ(mkdirat(folder, longest.c_str(), 0700), 0);
    const int deeper = openat(folder, longest.c_str(), O_RDONLY | O_DIRECTORY);
    put(deeper, "deep.docx");
    close(deeper);
    close(folder);

    const CliRun run = RunInkveil({"text", kMark, "--log", "run.log", "-r", "top"}, scratch.Path());
    EXPECT_EQ(run.Status, 1) << run.Err;
    // The three are near.docx, the document with the long name, and one entry for what lies in the
    // folder that is too deep. Leaving that one out of the count would hide that something was
    // passed by.
    EXPECT_NE(run.Out.find("共 3 个文档：成功 1 个，失败 2 个"), std::string::npos) << run.Out;
    const std::vector<std::string> lines = Lines(ReadFile(scratch / "run.log"));
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("过长"), std::string::npos) << line;
    }
    EXPECT_NE(Headers(scratch / "top/near.docx").find(kMark), std::string::npos);
    // Done by hand because ordinary removal by full path could meet the same limit the test has
    // just built.
    RemoveDeepTree(scratch / "top");
}

TEST(CliEndToEnd, FoldersAddTheirDocumentsFlatOrWithSubfolders) {
    ScratchFolder scratch;
    CopySample(kLetter, scratch / "docs/a.docx");
    // The extension is matched whatever its case, whereas ~$old.docx and notes.txt must not be
    // listed.
    CopySample(kLetter, scratch / "docs/B.DOCX");
    CopySample(kLetter, scratch / "docs/~$old.docx");
    WriteFile(scratch / "docs/notes.txt", "notes");
    CopySample(kLetter, scratch / "docs/sub/f.docx");
    const std::string a = (scratch / "docs/a.docx").string();
    const std::string b = (scratch / "docs/B.DOCX").string();
    const std::string f = (scratch / "docs/sub/f.docx").string();

    const auto listed = [&](std::vector<std::string> args) {
        // The command and --dry-run go in front, so the callers give just the paths and -r, and no
        // document changes between the calls.
        args.insert(args.begin(), {"remove", "--dry-run"});
        const CliRun run = RunInkveil(args, scratch.Path());
        EXPECT_EQ(run.Status, 0) << run.Err;
        // Each line is the document, a tab and its engine.
        std::vector<std::string> documents;
        for (const std::string& line : OutputLines(run.Out)) {
            documents.push_back(line.substr(0, line.find('\t')));
        }
        return documents;
    };
    std::vector<std::string> flat = listed({"docs"});
    // The order within a folder is not part of the promise, so it is sorted away. Capitals sort
    // before small letters, hence B.DOCX before a.docx.
    std::sort(flat.begin(), flat.end());
    EXPECT_EQ(flat, (std::vector<std::string>{b, a}));

    // A document named twice, as a file and through its folder, is listed once, where first met;
    // the folder's own documents come before those of its subfolders.
    std::vector<std::string> walked = listed({"docs/sub/f.docx", "-r", "docs/", "docs"});
    ASSERT_EQ(walked.size(), 3u);
    EXPECT_EQ(walked[0], f);
    // Sorting starts after the first entry, since the place of f is what is being tested.
    std::sort(walked.begin() + 1, walked.end());
    EXPECT_EQ(walked, (std::vector<std::string>{f, b, a}));
    EXPECT_EQ(listed({"-r", "docs"}).back(), f);

    const CliRun run = RunInkveil({"text", kMark, "-r", "docs"}, scratch.Path());
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("共 3 个文档"), std::string::npos) << run.Out;
    EXPECT_NE(Headers(scratch / "docs/sub/f.docx").find(kMark), std::string::npos);
    // The file passed over when listing must also be left alone by a real run, so it still equals
    // the sample it was copied from.
    EXPECT_EQ(ReadFile(scratch / "docs/~$old.docx"), ReadFile(SamplesFolder() / kLetter));
}

TEST(CliEndToEnd, InterruptedRunFinishesTheDocumentsUnderWayAndLeavesTheRest) {
    ScratchFolder scratch;
    const std::string original = ReadFile(SamplesFolder() / kReport);
    // Enough documents that the run is still busy when the signal reaches it. If all were finished
    // by then, the check for fewer than kCount below would fail.
    constexpr int kCount = 1500;
    for (int i = 0; i < kCount; ++i) {
        WriteFile(scratch / ("docs/" + std::to_string(i) + ".docx"), original);
    }
    // A save renames its new file over the document, which changes the folder.
    const auto untouched = fs::last_write_time(scratch / "docs");
    const CliRun run = RunInkveil({"text", kMark, "-j", "2", "docs"}, scratch.Path(), [&] {
        return fs::last_write_time(scratch / "docs") != untouched;
    });
    // 130 is the usual status for an interrupt, 128 plus signal number 2. An ASSERT, as the counts
    // below mean nothing for a run that ended in another way.
    ASSERT_EQ(run.Status, 130) << run.Err << run.Out;
    EXPECT_NE(run.Err.find("已中断"), std::string::npos) << run.Err;
    int processed = 0;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(scratch / "docs")) {
        ++files;
        // Bytes that differ from the sample mean the document was saved, and then its watermark
        // must be there: an interrupt may not leave a document changed in part.
        if (ReadFile(entry.path()) != original) {
            EXPECT_NE(Headers(entry.path()).find(kMark), std::string::npos) << entry.path();
            ++processed;
        }
    }
    EXPECT_EQ(files, kCount) << "no temporary file is left behind";
    EXPECT_GT(processed, 0);
    EXPECT_LT(processed, kCount);
    // The summary counts the documents that were dealt with, not the 1500 found. If 37 files
    // changed, it must speak of 37 documents.
    EXPECT_NE(run.Out.find("共 " + std::to_string(processed) + " 个文档"), std::string::npos)
        << run.Out << processed;
}

TEST(CliEndToEnd, ProgressLineOnlyOnATerminalAndNotWhenQuiet) {
    ScratchFolder scratch;
    CopySample(kLetter, scratch / "letter.docx");
    CopySample(kReport, scratch / "report.docx");

    CliRun run =
        RunInkveilOnTerminal({"remove", "-j", "1", "letter.docx", "report.docx"}, scratch.Path());
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Err.find("已完成 2/2，失败 0"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("当前：report.docx"), std::string::npos) << run.Err;
    EXPECT_NE(run.Out.find("共 2 个文档"), std::string::npos) << run.Out;

    run = RunInkveilOnTerminal({"remove", "-q", "letter.docx", "report.docx"}, scratch.Path());
    EXPECT_EQ(run.Status, 0);
    // On a terminal too, -q must keep the progress line away, so the error stream is empty as long
    // as nothing fails.
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, "") << "quiet leaves out the summary too";
}

}  // namespace
}  // namespace inkveil::testing
