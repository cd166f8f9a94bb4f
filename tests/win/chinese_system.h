// Tests that need a Simplified Chinese system, whose ANSI code page is 936.
#pragma once

namespace inkveil::testing {

// For a fixture's SetUp. Under Wine the tests run in a zh_CN locale, and another code page fails
// the test; on a real Windows of another language the test is skipped.
void RequireChineseSystem();

}  // namespace inkveil::testing
