// Windows attributes (read-only, hidden, system) on what a test made in its scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace inkveil::testing {

// Gives the file or folder at path (UTF-8) the attributes (FILE_ATTRIBUTE_...) and returns path.
inline std::string WithAttributes(const std::string& path, std::uint32_t attributes) {
    EXPECT_TRUE(::SetFileAttributesW(platform::ToWide(path).c_str(), attributes)) << path;
    return path;
}

}  // namespace inkveil::testing
