/*
 * Forwards opening and replacing a document's file to the platform layer, rethrowing a
 * platform::FileError from there as an EngineError with the same message.
 */
#include "engine/package/safe_replace.h"

#include "engine/engine_error.h"

namespace inkveil::engine {
namespace {

// The deduced return type lets one wrapper serve actions that give a value and those that give
// none; exceptions of other types pass through unchanged.
template <typename Action>
auto MappingFileErrors(Action&& action) {
    try {
        return action();
    } catch (const platform::FileError& error) {
        throw EngineError(error.what());
    }
}

}  // namespace

std::unique_ptr<platform::DocumentFile> OpenOriginal(const std::string& path) {
    return MappingFileErrors([&] { return platform::DocumentFile::Open(path); });
}

void ReplaceFileSafely(platform::DocumentFile& original,
                       const std::function<void(platform::ReplacementFile&)>& write) {
    // A FileError that write throws is converted too, if Replace lets it out.
    MappingFileErrors([&] { original.Replace(write); });
}

void ReplaceFileSafely(platform::DocumentFile& original, std::string_view bytes) {
    MappingFileErrors([&] { platform::ReplaceWithBytes(original, bytes); });
}

void ReplaceFileSafelyByCopyOf(platform::DocumentFile& original, const std::string& producedPath) {
    MappingFileErrors([&] { platform::ReplaceWithFileCopy(original, producedPath); });
}

}  // namespace inkveil::engine
