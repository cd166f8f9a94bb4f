#include "filelist/open_dialog_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"

namespace inkveil::testing {
namespace {

using namespace std::string_literals;
using Paths = std::vector<std::string>;

TEST(ChosenPaths, SplitsTheDialogsFileNameText) {
    const std::string sep(1, platform::kPathSeparator);
    struct Case {
        std::string text;
        Paths paths;
    };
    const Case cases[] = {
        {"", {}},
        {"/docs/one.doc", {"/docs/one.doc"}},
        {"/docs\0b.doc\0a.doc\0~$c.doc"s,
         {"/docs" + sep + "b.doc", "/docs" + sep + "a.doc", "/docs" + sep + "~$c.doc"}},
        // A root folder already ends with its separator: no second one is added.
        {sep + "\0a.doc\0b.txt"s, {sep + "a.doc", sep + "b.txt"}},
        {"C:" + sep + "\0a.doc\0b.doc"s, {"C:" + sep + "a.doc", "C:" + sep + "b.doc"}},
        // A selection without a common folder carries full paths as names.
        {"\0/x/a.doc\0/y/b.doc"s, {"/x/a.doc", "/y/b.doc"}},
        {"/d\0文件😀.doc\0a?b.doc"s, {"/d" + sep + "文件😀.doc", "/d" + sep + "a?b.doc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChosenPaths(c.text), c.paths) << c.text;
    }
}

}  // namespace
}  // namespace inkveil::testing
