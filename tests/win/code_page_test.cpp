// A Simplified Chinese system: ANSI code page 936.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chinese_system.h"
#include "platform/folder_listing.h"
#include "platform/paths.h"
#include "scratch_folder.h"

namespace inkveil::testing {

using inkveil::platform::FindFileName;
using inkveil::platform::FolderEntry;
using inkveil::platform::ListFolder;
using inkveil::platform::ToSystemCodePage;

namespace {

class Win32CodePage936 : public ::testing::Test {
  protected:
    void SetUp() override { RequireChineseSystem(); }
};

TEST_F(Win32CodePage936, TextIsWrittenInGbkWithQuestionMarksForWhatItLacks) {
    struct Case {
        const char* utf8;
        const char* expected;
    };
    const Case cases[] = {
        {"公司绝密", "\xB9\xAB\xCB\xBE\xBE\xF8\xC3\xDC"},
        {"处理C:\\a.doc处错：",
         "\xB4\xA6\xC0\xED"
         "C:\\a.doc"
         "\xB4\xA6\xB4\xED\xA3\xBA"},
        {"ก", "?"},                 // Thai is not in code page 936
        {"Erd\xC5\x91s", "Erd?s"},  // no best-fit "o" for an accented letter it lacks
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToSystemCodePage(c.utf8), c.expected) << c.utf8;
    }
}

TEST_F(Win32CodePage936, ChineseFileNamesAreListedAndResolvedWhole) {
    ScratchFolder folder;
    folder.Write("公司绝密文件.doc");
    folder.Write("报告ก.doc");

    std::vector<std::string> names;
    ASSERT_TRUE(ListFolder(folder.Path(), [&](const FolderEntry& entry) {
        names.push_back(entry.Name);
        return true;
    }));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"公司绝密文件.doc", "报告ก.doc"}));

    // The list holds the name as the code page gives it: "报告?.doc".
    const std::string listed = folder.Path("报告" + ToSystemCodePage("ก") + ".doc");
    EXPECT_EQ(FindFileName(listed), "报告ก.doc");
}

}  // namespace
}  // namespace inkveil::testing
