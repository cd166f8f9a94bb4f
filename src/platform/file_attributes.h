// File attributes with the meaning of the Windows attribute bits, on every platform.
#pragma once

#include <cstdint>
#include <string>

namespace inkveil::platform {

inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrNormal = 0x80;
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// The attributes of the entry at path, or kInvalidAttributes when it cannot be read.
// POSIX: read-only when the owner may not write; hidden when the name begins with "."; no entry
// is a system entry.
std::uint32_t GetFileAttributes(const std::string& path);

// Sets the attributes; false on failure. POSIX honours only the read-only bit (the owner's
// write permission), and changes only the entry itself: a symbolic link at path is refused.
bool SetFileAttributes(const std::string& path, std::uint32_t attributes);

}  // namespace inkveil::platform
