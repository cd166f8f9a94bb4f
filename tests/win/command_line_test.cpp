// The command line that starts the text viewer must give it the path as exactly one argument.
#include "platform/win32/command_line.h"

#include <gtest/gtest.h>

#include "platform/win32/windows_api.h"
// After <windows.h>, on which it builds.
#include <shellapi.h>

namespace inkveil::testing {

using inkveil::platform::QuoteCommandLineArgument;

namespace {

TEST(Win32CommandLine, EveryPathComesBackAsOneArgument) {
    const std::wstring cases[] = {
        L"C:\\Inkveil\\Inkveil.log",
        L"C:\\Program Files\\Inkveil\\处理 日志.log",
        L"D:\\logs\\",                     // trailing backslash before the closing quote
        L"\\\\server\\share\\a b\\c.log",  // UNC path with a space
        L"C:\\a\\\"quoted\"\\b.log",       // quotes cannot occur in names, still safe
        L"C:\\x & del y.log",              // no shell: & is an ordinary character
        L"",
    };
    for (const std::wstring& argument : cases) {
        const std::wstring commandLine = L"notepad.exe " + QuoteCommandLineArgument(argument);
        int count = 0;
        LPWSTR* arguments = ::CommandLineToArgvW(commandLine.c_str(), &count);
        ASSERT_NE(arguments, nullptr);
        ASSERT_EQ(count, 2) << commandLine.size();
        EXPECT_EQ(std::wstring(arguments[1]), argument);
        ::LocalFree(arguments);
    }
}

}  // namespace
}  // namespace inkveil::testing
