#include "engine/package/safe_replace.h"

#include <fcntl.h>

#include <filesystem>
#include <random>
#include <system_error>

#include "engine/package/error_text.h"
#include "engine/package/file_path.h"
#include "watermark/word.h"

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace inkveil::engine {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what) {
    throw word::AutomationError("保存文档失败（" + what + "），原文件未改动。");
}

std::string RandomSuffix() {
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 35);
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix.push_back(kDigits[pick(generator)]);
    return suffix;
}

// Pushes the file's contents to the disk before it takes the original's place, so that a
// crash leaves either the old or the new document, never a half-written one.
bool Flush(const fs::path& path) {
#ifdef _WIN32
    const int fd = _wopen(path.c_str(), _O_RDWR | _O_BINARY);
    if (fd < 0)
        return false;
    const bool flushed = _commit(fd) == 0;
    _close(fd);
#else
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
#endif
    return flushed;
}

// The replacement belongs to the original's owner and group where this process may say so.
void KeepOwner(const fs::path& original, const fs::path& replacement) {
#ifdef _WIN32
    (void)original;
    (void)replacement;
#else
    struct stat status;
    if (::stat(original.c_str(), &status) == 0) {
        [[maybe_unused]] const int ignored =
            ::chown(replacement.c_str(), status.st_uid, status.st_gid);
    }
#endif
}

}  // namespace

void ReplaceFileSafely(const std::string& target,
                       const std::function<void(const std::string& temporaryPath)>& write) {
    std::error_code error;
    const fs::path real = fs::canonical(FsPath(target), error);
    if (error)
        Fail("找不到原文件");
    const fs::perms permissions = fs::status(real, error).permissions();
    if (error)
        Fail("无法读取原文件的属性");
    // Read-only as the file attributes have it: the owner may not write.
    if ((permissions & fs::perms::owner_write) == fs::perms::none)
        Fail("文档是只读文件");
#ifndef _WIN32
    // The rename would replace a file this process may not write; Word would refuse it too.
    if (::access(real.c_str(), W_OK) != 0)
        Fail("没有写入该文档的权限");
#endif
    const fs::path folder = real.parent_path();
    // Short whatever the document's name, so that a name near the length limit still saves.
    const fs::path temporary = folder / FsPath(".inkveil-" + RandomSuffix() + ".tmp");
    try {
        write(Utf8Path(temporary));
        fs::permissions(temporary, permissions, fs::perm_options::replace, error);
        if (error)
            Fail("无法设置文件权限");
        KeepOwner(real, temporary);
        if (!Flush(temporary))
            Fail("无法把数据写入磁盘");
        fs::rename(temporary, real, error);
        if (error)
            Fail("无法替换原文件：" + DescribeSystemError(error));
    } catch (...) {
        fs::remove(temporary, error);
        throw;
    }
}

}  // namespace inkveil::engine
