// A document opened once for processing, and its replacement by a new version that nobody else
// who may write into its folder can redirect.
//
// The document's real path is resolved when it is opened; from then on its folder and the file
// itself are held open, the bytes read come from the opened file, and the file is locked so
// that a second run (or a second copy of the program) cannot process it at the same time. The
// new version is written into a temporary file beside it, created exclusively, without
// following links and readable by its owner alone; mode, owner, group and extended attributes
// are set through that file's own descriptor. Just before the rename the document's name must
// still lead to the same, unchanged file, and the temporary file's name to the temporary file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace inkveil::platform {

// A failure of the calls below; what() is the description for the user.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kDocumentChanged = "文档在处理期间被改动或替换，未保存";
inline constexpr const char* kDocumentBusy =
    "文档正被另一个程序处理（可能是同时运行的另一次批量处理），未处理";

// Temporary files are named kTemporaryPrefix + creating process id + "-" + random letters +
// kTemporarySuffix.
inline constexpr std::string_view kTemporaryPrefix = ".inkveil-";
inline constexpr std::string_view kTemporarySuffix = ".tmp";

// The file a new version is written into, reached only through its descriptor (handle).
class ReplacementFile {
  public:
    virtual ~ReplacementFile() = default;
    // Writes all of data at offset; throws FileError.
    virtual void WriteAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
};

class DocumentFile {
  public:
    // Opens the document at path (a link is followed here, once) and locks it. Temporary files
    // in its folder left by processes that are gone are removed (once per folder and run, see
    // ForgetCleanedFolders).
    // Throws FileError: missing, too long a path, no regular file, unreadable, locked by
    // another run.
    static std::unique_ptr<DocumentFile> Open(const std::string& path);
    ~DocumentFile();
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    // The real path (resolved at the open where the name was a link, else when first asked
    // for), as UTF-8.
    const std::string& RealPath() const;
    // The size at open.
    std::uint64_t Size() const;
    // Reads up to size bytes at offset from the opened file; the number read (less only at the
    // end). Throws FileError when the file cannot be read.
    std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size) const;
    // Throws FileError(kDocumentChanged) when the name no longer leads to the opened file or
    // that file was written since it was opened.
    void CheckUnchanged() const;

    // write fills a new temporary file beside the document; it is flushed to the disk, given
    // the document's permissions, owner, group and extended attributes, and renamed over the
    // document after the checks above. On failure the temporary file is removed, the document
    // stays as it was and FileError is thrown (kDocumentChanged when it was changed meanwhile,
    // whatever else failed); an exception of write() passes through otherwise. The document
    // stays open and locked until this object goes (on Windows until the rename).
    void Replace(const std::function<void(ReplacementFile&)>& write);

    struct State;

  private:
    explicit DocumentFile(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Starts a new run for the clean-up of temporary files: the next document opened in any folder
// has its folder cleaned again.
void ForgetCleanedFolders();

// Replaces the document by bytes (see DocumentFile::Replace).
void ReplaceWithBytes(DocumentFile& document, std::string_view bytes);

// Replaces the document by a copy of the file at producedPath, which is read, never moved
// (see DocumentFile::Replace).
void ReplaceWithFileCopy(DocumentFile& document, const std::string& producedPath);

}  // namespace inkveil::platform
