// The names of the temporary files a document's new version is written into (see
// kTemporaryPrefix), made and read alike by the POSIX and the Win32 document file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace inkveil::platform {

// A new name for a temporary file of the process with that id. Its 16 random letters, from the
// system's random source, make a name nobody can predict.
std::string NewTemporaryFileName(std::uint64_t process);

// The id of the process that made the temporary file of that name; nothing when the name is none
// of ours or its id has more than mostDigits digits.
std::optional<std::uint64_t> TemporaryFileProcess(std::string_view name, std::size_t mostDigits);

}  // namespace inkveil::platform
