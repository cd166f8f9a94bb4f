/*
 * Hands UTF-8 paths to the Win32 attribute calls as UTF-16; a failed read returns
 * INVALID_FILE_ATTRIBUTES, a failed write false.
 */
#include "platform/file_attributes.h"

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace inkveil::platform {

std::uint32_t GetFileAttributes(const std::string& path) {
    return ::GetFileAttributesW(ToWide(path).c_str());
}

bool SetFileAttributes(const std::string& path, std::uint32_t attributes) {
    return ::SetFileAttributesW(ToWide(path).c_str(), attributes) != 0;
}

}  // namespace inkveil::platform
