// The converter's runs, against a stand-in for LibreOffice that converts by copying, refuses
// inputs named "bad" and breaks off at inputs named "crash", as LibreOffice does when it dies.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "libreoffice/converter.h"
#include "libreoffice/file_url.h"
#include "platform/utf8.h"
#include "scratch_folder.h"

namespace inkveil::testing {
namespace {

constexpr const char* kStandIn = R"sh(#!/bin/sh
echo "$@" >> "$(dirname "$0")/runs.txt"
while [ $# -gt 0 ]; do
    case "$1" in
        --convert-to) target="$2"; shift 2 ;;
        --outdir) out="$2"; shift 2 ;;
        -*) shift ;;
        *) break ;;
    esac
done
extension="${target%%:*}"
for input in "$@"; do
    name="$(basename "$input")"
    stem="${name%.*}"
    case "$name" in
        bad*) echo "Error: source file could not be loaded" >&2 ;;
        crash*) exit 134 ;;
        *) cp "$input" "$out/$stem.$extension"; echo "convert $input -> $out/$stem.$extension" ;;
    esac
done
)sh";

struct Case {
    const char* label;
    std::vector<std::string> inputs;
    int runs;  // LibreOffice starts
};

class ConverterRuns : public ::testing::TestWithParam<Case> {};

TEST_P(ConverterRuns, ConvertsWhatItCanInFewRunsAndSaysWhyForTheRest) {
    const Case& c = GetParam();
    ScratchFolder folder;
    // The script must lie in the scratch folder itself, since it writes runs.txt to its own
    // directory and the test reads it from there.
    const std::string soffice = folder.Write("soffice", kStandIn);
    ::chmod(soffice.c_str(), 0755);
    std::filesystem::create_directory(platform::PathFromUtf8(folder.Path("out")));
    std::vector<std::string> inputs;
    for (const std::string& name : c.inputs) {
        inputs.push_back(folder.Write(name, "content of " + name));
    }
    // An output an earlier run left behind is no result of this one.
    folder.Write("out/bad1.docx", "stale");

    libreoffice::Converter converter(soffice, folder.Path("profile"));
    const auto results = converter.Convert(inputs, libreoffice::kWord97Filter, libreoffice::kToDocx,
                                           folder.Path("out"));
    // Results are matched to inputs by position, so the loop below may index them only when the
    // counts agree.
    ASSERT_EQ(results.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string& name = c.inputs[i];
        const std::string stem = name.substr(0, name.find('.'));
        if (name.starts_with("bad") || name.starts_with("crash")) {
            EXPECT_FALSE(results[i].Output) << name;
            EXPECT_FALSE(std::filesystem::exists(
                platform::PathFromUtf8(folder.Path("out/" + stem + ".docx"))));
            const std::string expected = name.starts_with("bad")
                                             ? "Error: source file could not be loaded"
                                             : "LibreOffice 没有写出转换结果";
            EXPECT_EQ(results[i].Problem, expected) << name;
        } else {
            ASSERT_TRUE(results[i].Output) << name << ": " << results[i].Problem;
            EXPECT_EQ(*results[i].Output, folder.Path("out/" + stem + ".docx"));
            EXPECT_EQ(ReadFile(*results[i].Output), "content of " + name);
        }
    }
    // Refusals cost extra runs: two refused inputs take one run together and one each for their
    // reasons, which makes 3.
    EXPECT_EQ(converter.Runs(), c.runs);
    const std::string runs = ReadFile(folder.Path("runs.txt"));
    EXPECT_NE(runs.find("-env:UserInstallation=" + libreoffice::FileUrl(folder.Path("profile")) +
                        " --headless"),
              std::string::npos)
        << runs;
    EXPECT_NE(runs.find("--infilter=MS Word 97 --convert-to docx:MS Word 2007 XML"),
              std::string::npos);
}

// The labels become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ConverterRuns,
    ::testing::Values(Case{"all", {"a.doc", "b.doc", "c.doc", "d.doc"}, 1},
                      // The refused one again on its own, for its reason.
                      Case{"oneRefused", {"a.doc", "bad1.doc", "c.doc"}, 2},
                      // The inputs after the break are converted in a run of their own.
                      Case{"breaksOff", {"a.doc", "crash.doc", "c.doc", "d.doc"}, 4},
                      Case{"allRefused", {"bad1.doc", "bad2.doc"}, 3}),
    [](const auto& param) { return std::string(param.param.label); });

// Nothing is ever written at the program's path, so the start itself fails; the input still gets
// its own result, and the problem names the path tried.
TEST(Converter, AProgramThatCannotStartFailsEveryInputWithTheReason) {
    ScratchFolder folder;
    const std::string input = folder.Write("a.doc");
    libreoffice::Converter converter(folder.Path("missing-soffice"), folder.Path("profile"));
    const auto results =
        converter.Convert({input}, libreoffice::kWord97Filter, libreoffice::kToDocx, folder.Path());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].Output);
    EXPECT_EQ(results[0].Problem, "无法启动 LibreOffice（" + folder.Path("missing-soffice") + "）");
}

TEST(FileUrl, EncodesEveryByteOutsideTheUnreservedOnes) {
    EXPECT_EQ(libreoffice::FileUrl("/tmp/inkveil-doc-1/profile"),
              "file:///tmp/inkveil-doc-1/profile");
    // Encoding goes byte by byte over UTF-8, so 王 becomes three escapes. The slash stays as
    // separator, while # and % must be escaped or they would read as a fragment and an escape.
    EXPECT_EQ(libreoffice::FileUrl("/home/王 五/#1%"),
              "file:///home/%E7%8E%8B%20%E4%BA%94/%231%25");
    // A drive path gets a third slash before its letter, keeps its colon and has its backslashes
    // turned into slashes.
    EXPECT_EQ(libreoffice::FileUrl("C:\\Users\\王\\AppData"), "file:///C:/Users/%E7%8E%8B/AppData");
}

}  // namespace
}  // namespace inkveil::testing
