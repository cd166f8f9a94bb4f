/*
 * Compares the ANSI code page of the running process with 936; the build chooses whether a
 * mismatch fails or skips the test.
 */
#include "chinese_system.h"

#include <gtest/gtest.h>

#include "platform/win32/windows_api.h"

namespace inkveil::testing {

void RequireChineseSystem() {
#ifdef INKVEIL_TESTS_ON_CHINESE_WINE
    ASSERT_EQ(::GetACP(), 936u) << "the zh_CN locale did not give Wine code page 936";
#else
    if (::GetACP() != 936) {
        GTEST_SKIP() << "needs a Simplified Chinese Windows (code page 936)";
    }
#endif
}

}  // namespace inkveil::testing
