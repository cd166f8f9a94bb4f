#include "platform/document_file.h"

#include "platform/paths.h"
#include "platform/system_error_text.h"
#include "platform/temporary_file_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace inkveil::platform {
namespace {

[[noreturn]] void Fail(const std::string& description) {
    throw FileError(description);
}

[[noreturn]] void FailSaving(const std::string& what) {
    Fail("保存文档失败（" + what + "），原文件未改动。");
}

std::string SystemText(int error) {
    return DescribeSystemError(std::error_code(error, std::generic_category()));
}

class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int Get() const { return fd_; }
    void Reset() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameContentsStamp(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The creating process of a temporary file's name; nothing when the name is none of ours. Nine
// digits at the most: every pid_t fits.
std::optional<pid_t> CreatorOf(std::string_view name) {
    const auto process = TemporaryFileProcess(name, 9);
    return process ? std::optional<pid_t>(static_cast<pid_t>(*process)) : std::nullopt;
}

bool ProcessIsGone(pid_t pid) {
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files in the folder whose creating process is gone. A file still
// locked belongs to a live process (of this machine or another sharing the folder) and stays.
void RemoveStaleTemporaryFiles(int folder) {
    const int listing = ::dup(folder);
    if (listing < 0) {
        return;
    }
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    ::rewinddir(dir);
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const auto pid = CreatorOf(entry->d_name);
        if (pid && ProcessIsGone(*pid)) {
            stale.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string& name : stale) {
        Descriptor file(
            ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        struct stat named {};
        if (file.Get() < 0 || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(opened, named)) {
            ::unlinkat(folder, name.c_str(), 0);
        }
    }
}

// Looked up by every document's open, on every worker, and added to once per folder: shared
// for the look-up.
std::shared_mutex cleanedMutex;
std::set<std::pair<dev_t, ino_t>> cleaned;

void CleanFolderOnce(int folder) {
    struct stat status {};
    if (::fstat(folder, &status) != 0) {
        return;
    }
    const std::pair<dev_t, ino_t> key(status.st_dev, status.st_ino);
    {
        std::shared_lock lock(cleanedMutex);
        if (cleaned.contains(key)) {
            return;
        }
    }
    {
        std::lock_guard lock(cleanedMutex);
        if (!cleaned.insert(key).second) {
            return;
        }
    }
    RemoveStaleTemporaryFiles(folder);
}

class PosixReplacement : public ReplacementFile {
  public:
    explicit PosixReplacement(int fd) : fd_(fd) {}
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t written = ::pwrite(fd_, bytes, size, static_cast<off_t>(offset));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                FailSaving("无法写入临时文件：" + SystemText(errno));
            }
            bytes += written;
            size -= static_cast<std::size_t>(written);
            offset += static_cast<std::uint64_t>(written);
        }
    }

  private:
    int fd_;
};

// Carries the extended attributes (ACLs, security labels, user attributes) over. A label the
// process may not set is left to the folder's default; anything else that cannot be carried
// fails the save.
void CopyExtendedAttributes(int from, int to) {
    const ssize_t length = ::flistxattr(from, nullptr, 0);
    if (length <= 0) {
        return;
    }
    std::string names(static_cast<std::size_t>(length), '\0');
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got < 0) {
        FailSaving("无法读取原文件的扩展属性：" + SystemText(errno));
    }
    names.resize(static_cast<std::size_t>(got));
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0) {
            continue;  // gone since it was listed
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t read = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (read < 0) {
            continue;
        }
        if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(read), 0) != 0) {
            const bool privileged = name.starts_with("security.") || name.starts_with("trusted.");
            if (privileged && (errno == EPERM || errno == ENOTSUP || errno == EACCES)) {
                continue;
            }
            FailSaving("无法保留文件的扩展属性 " + name + "：" + SystemText(errno));
        }
    }
}

std::string OpenFailure(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return "找不到文件。";
        case ENAMETOOLONG:
            return "路径过长，超出系统允许的长度，无法处理。";
        case EACCES:
        case EPERM:
            return "无法读取文件，请检查访问权限。";
        case ELOOP:
            return kDocumentChanged;  // a link took the place of the resolved name
        default:
            return "无法打开文件：" + SystemText(error);
    }
}

}  // namespace

struct DocumentFile::State {
    std::string Path;  // as given
    std::string Name;  // within Folder
    Descriptor Folder;
    Descriptor File;
    struct stat Opened {};
    mutable std::optional<std::string> RealPath;  // resolved when first asked for, or at the open
};

DocumentFile::DocumentFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
DocumentFile::~DocumentFile() = default;

namespace {

// The folder part of path and the name in it, as written.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

Descriptor OpenFolder(const std::string& folder, int flags) {
    Descriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags));
    if (opened.Get() < 0 && errno == EACCES) {
        // A folder that may be passed through but not listed: held as a place, which is all
        // the save needs (only the clean-up of old temporary files lists it).
        opened = Descriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | flags));
    }
    if (opened.Get() < 0) {
        Fail(OpenFailure(errno));
    }
    return opened;
}

Descriptor OpenIn(int folder, const std::string& name) {
    return Descriptor(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

}  // namespace

std::unique_ptr<DocumentFile> DocumentFile::Open(const std::string& path) {
    if (const auto problem = PathLengthProblem(path)) {
        Fail(*problem);
    }
    auto state = std::make_unique<State>();
    state->Path = path;
    // The folder is opened as the path names it: the kernel follows the links on its way, in
    // one look-up, and the save goes into the folder held from now on.
    auto [folder, name] = SplitPath(path);
    if (!name.empty()) {
        state->Folder = OpenFolder(folder, 0);
        state->Name = std::move(name);
        state->File = OpenIn(state->Folder.Get(), state->Name);
    }
    if (state->Name.empty() || (state->File.Get() < 0 && errno == ELOOP)) {
        // The name is a link (or none is given): the document is the file it leads to,
        // replaced where that lies (the link stays). Resolved once; a link put in the resolved
        // place later is refused.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            Fail(OpenFailure(errno));
        }
        state->RealPath = resolved;
        std::free(resolved);
        std::tie(folder, name) = SplitPath(*state->RealPath);
        if (name.empty()) {
            Fail("这是一个文件夹，不是文档。");
        }
        state->Folder = OpenFolder(folder, O_NOFOLLOW);
        state->Name = std::move(name);
        state->File = OpenIn(state->Folder.Get(), state->Name);
    }
    if (state->File.Get() < 0) {
        Fail(OpenFailure(errno));
    }
    if (::fstat(state->File.Get(), &state->Opened) != 0) {
        Fail(OpenFailure(errno));
    }
    if (S_ISDIR(state->Opened.st_mode)) {
        Fail("这是一个文件夹，不是文档。");
    }
    if (!S_ISREG(state->Opened.st_mode)) {
        Fail("这不是普通文件，无法作为文档打开。");
    }
    if (::flock(state->File.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            Fail(kDocumentBusy);
        }
        Fail("无法锁定文档：" + SystemText(errno));
    }
    // Taken by another run between the open and the lock, and saved by it meanwhile.
    std::unique_ptr<DocumentFile> document(new DocumentFile(std::move(state)));
    document->CheckUnchanged();
    CleanFolderOnce(document->state_->Folder.Get());
    return document;
}

const std::string& DocumentFile::RealPath() const {
    if (!state_->RealPath)
        state_->RealPath = platform::RealPath(state_->Path);
    return *state_->RealPath;
}

std::uint64_t DocumentFile::Size() const {
    return static_cast<std::uint64_t>(state_->Opened.st_size);
}

std::size_t DocumentFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) const {
    char* bytes = static_cast<char*>(data);
    std::size_t total = 0;
    while (total < size) {
        const ssize_t got = ::pread(state_->File.Get(), bytes + total, size - total,
                                    static_cast<off_t>(offset + total));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            Fail("无法读取文件：" + SystemText(errno));
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    return total;
}

void DocumentFile::CheckUnchanged() const {
    struct stat now {};
    struct stat named {};
    if (::fstat(state_->File.Get(), &now) != 0 || !SameContentsStamp(now, state_->Opened) ||
        ::fstatat(state_->Folder.Get(), state_->Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || !SameFile(named, state_->Opened)) {
        Fail(kDocumentChanged);
    }
}

void DocumentFile::Replace(const std::function<void(ReplacementFile&)>& write) {
    State& s = *state_;
    CheckUnchanged();
    const mode_t mode = s.Opened.st_mode & 07777;
    // Read-only as the file attributes have it: the owner may not write.
    if ((mode & S_IWUSR) == 0) {
        FailSaving("文档是只读文件");
    }
    // The rename would replace a file this process may not write; Word would refuse it too.
    if (::faccessat(s.Folder.Get(), s.Name.c_str(), W_OK, 0) != 0) {
        FailSaving("没有写入该文档的权限");
    }

    std::string temporaryName;
    Descriptor temporary;
    for (int attempt = 0; attempt < 100 && temporary.Get() < 0; ++attempt) {
        temporaryName = NewTemporaryFileName(static_cast<std::uint64_t>(::getpid()));
        temporary = Descriptor(::openat(s.Folder.Get(), temporaryName.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                        S_IRUSR | S_IWUSR));
        if (temporary.Get() < 0 && errno != EEXIST) {
            FailSaving("无法创建临时文件：" + SystemText(errno));
        }
    }
    if (temporary.Get() < 0) {
        FailSaving("无法创建临时文件");
    }
    struct stat created {};
    ::fstat(temporary.Get(), &created);
    // Held while it is written, so that another run's clean-up leaves it alone.
    ::flock(temporary.Get(), LOCK_EX | LOCK_NB);

    const auto removeTemporary = [&] {
        struct stat named {};
        if (::fstatat(s.Folder.Get(), temporaryName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(named, created)) {
            ::unlinkat(s.Folder.Get(), temporaryName.c_str(), 0);
        }
    };
    try {
        PosixReplacement replacement(temporary.Get());
        write(replacement);
        // The owner and group first: a change of owner clears the set-id bits of the mode. A
        // process that may not give the file away still keeps the group where it may.
        if (::fchown(temporary.Get(), s.Opened.st_uid, s.Opened.st_gid) != 0) {
            [[maybe_unused]] const int kept =
                ::fchown(temporary.Get(), static_cast<uid_t>(-1), s.Opened.st_gid);
        }
        if (::fchmod(temporary.Get(), mode) != 0) {
            FailSaving("无法设置文件权限：" + SystemText(errno));
        }
        CopyExtendedAttributes(s.File.Get(), temporary.Get());
        // On the disk before it takes the original's place, so that a crash leaves either the
        // old or the new document, never a half-written one.
        if (::fsync(temporary.Get()) != 0) {
            FailSaving("无法把数据写入磁盘：" + SystemText(errno));
        }
        CheckUnchanged();
        struct stat named {};
        if (::fstatat(s.Folder.Get(), temporaryName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(named, created)) {
            Fail(kDocumentChanged);
        }
        if (::renameat(s.Folder.Get(), temporaryName.c_str(), s.Folder.Get(), s.Name.c_str()) !=
            0) {
            FailSaving("无法替换原文件：" + SystemText(errno));
        }
    } catch (...) {
        removeTemporary();
        // A change by someone else explains whatever else went wrong.
        CheckUnchanged();
        throw;
    }
    // The folder is not flushed: after a crash it holds the new version or, where the rename
    // had not reached the disk yet, the old one; both complete.
}

void ForgetCleanedFolders() {
    std::lock_guard lock(cleanedMutex);
    cleaned.clear();
}

}  // namespace inkveil::platform
