/*
 * Holds a document open against other writers and replaces it as a whole. Open takes the handle,
 * records the file's identity, size and write time, fixes its real path and holds the folder;
 * ReadAt reads through that handle. Replace lets the caller fill a hidden temporary file in the
 * same folder, copies the access rules onto it, flushes it and renames it over the document, with
 * CheckUnchanged comparing the disk with the record before and after the writing. A successful
 * Replace leaves the document's handle closed, so it comes last.
 */
#include "platform/document_file.h"

#include <aclapi.h>

#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/system_error_text.h"
#include "platform/temporary_file_name.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace inkveil::platform {
namespace {

[[noreturn]] void Fail(const std::string& description) {
    throw FileError(description);
}

// Only for failures before the rename has taken effect, because the message tells the user that
// the original file is unchanged.
[[noreturn]] void FailSaving(const std::string& what) {
    Fail("保存文档失败（" + what + "），原文件未改动。");
}

// Sets the thread's last error first, since some codes, such as the one SetSecurityInfo returns,
// come as a return value and not through GetLastError.
std::string ErrorText(DWORD error) {
    ::SetLastError(error);
    return DescribeLastSystemError();
}

// Sole owner of a kernel handle: a move leaves the source invalid, so each handle is closed once.
// Closing is skipped for an invalid handle, which also keeps GetLastError intact when the result
// of a failed CreateFileW is wrapped or assigned.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { Reset(); }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    HANDLE Get() const { return handle_; }
    // Both values mean failure: CreateFileW returns INVALID_HANDLE_VALUE, OpenProcess returns
    // null.
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    void Reset() {
        if (Valid()) {
            ::CloseHandle(handle_);
        }
        handle_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Volume and the two index halves tell which file it is; Size and Written stand for its contents.
// SameFile and SameContentsStamp each compare one of these groups.
struct Identity {
    DWORD Volume = 0;
    DWORD IndexHigh = 0;
    DWORD IndexLow = 0;
    DWORD Attributes = 0;
    ULONGLONG Size = 0;
    FILETIME Written{};
};

std::optional<Identity> IdentityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    Identity identity;
    identity.Volume = info.dwVolumeSerialNumber;
    identity.IndexHigh = info.nFileIndexHigh;
    identity.IndexLow = info.nFileIndexLow;
    identity.Attributes = info.dwFileAttributes;
    // The high half is widened before the shift: high 1 and low 5 give 4294967301 bytes.
    identity.Size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity.Written = info.ftLastWriteTime;
    return identity;
}

bool SameFile(const Identity& a, const Identity& b) {
    return a.Volume == b.Volume && a.IndexHigh == b.IndexHigh && a.IndexLow == b.IndexLow;
}

bool SameContentsStamp(const Identity& a, const Identity& b) {
    return a.Size == b.Size && a.Written.dwLowDateTime == b.Written.dwLowDateTime &&
           a.Written.dwHighDateTime == b.Written.dwHighDateTime;
}

// What the name leads to now, the name itself when it is a link or junction.
std::optional<Identity> IdentityAtName(const std::wstring& path) {
    // Asking for attributes alone is not subject to the sharing check, so this works while the
    // document is held without read sharing. Backup semantics let a folder be opened too, so that
    // CheckUnchanged can recognise one that took the name.
    Handle named(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!named.Valid()) {
        return std::nullopt;
    }
    return IdentityOf(named.Get());
}

// The creating process of a temporary file's name; nothing when the name is none of ours.
std::optional<DWORD> CreatorOf(std::string_view name) {
    // The largest DWORD, 4294967295, has 10 digits, but so does 9999999999, hence the second check
    // before the cast.
    const auto process = TemporaryFileProcess(name, 10);
    if (!process || *process > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    return static_cast<DWORD>(*process);
}

// Whether the process has certainly ended. Being refused access to it, or any other error than the
// one for an unknown id, counts as still running, so its files are kept. A process handle is
// signalled once the process ends, and the zero timeout makes this a test without waiting.
bool ProcessIsGone(DWORD pid) {
    if (pid == ::GetCurrentProcessId()) {
        return false;
    }
    Handle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process.Valid()) {
        return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    }
    return ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
}

// Removes the temporary files of processes that are gone. One still open by a live process
// (of this machine or another sharing the folder) cannot be opened without sharing, and stays.
void RemoveStaleTemporaryFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    // The folder must end with its separator, as the names are appended directly. The wildcard is
    // only a first sieve: CreatorOf decides whether a name is really ours.
    const std::wstring pattern =
        folder + ToWide(kTemporaryPrefix) + L"*" + ToWide(kTemporarySuffix);
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    // Collected first and deleted after the search is closed, so that the listing does not change
    // while it is being read.
    std::vector<std::wstring> stale;
    do {
        const auto pid = CreatorOf(FromWide(found.cFileName));
        if (pid && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            ProcessIsGone(*pid)) {
            stale.emplace_back(found.cFileName);
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    for (const std::wstring& name : stale) {
        // Deleted when closed: the link itself where a link stands, never what it leads to.
        Handle file(::CreateFileW((folder + name).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
    }
}

// Guards cleaned, the folders already tidied in this run, spelled as Open derives them.
std::mutex cleanedMutex;
std::set<std::wstring> cleaned;

void CleanFolderOnce(const std::wstring& folder) {
    {
        // The folder is entered before the work starts and the lock is dropped before the disk is
        // touched. A second thread opening a document there returns at once, even if the removal
        // is still going on.
        std::lock_guard lock(cleanedMutex);
        if (!cleaned.insert(folder).second) {
            return;
        }
    }
    RemoveStaleTemporaryFiles(folder);
}

// The user's message for a failed open. A sharing violation also arises when another program
// already has the document open for writing, since Open does not share that.
std::string OpenFailure(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return "找不到文件。";
        case ERROR_FILENAME_EXCED_RANGE:
            return "路径过长，超出系统允许的长度，无法处理。";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return kDocumentBusy;
        case ERROR_ACCESS_DENIED:
            return "无法读取文件，请检查访问权限。";
        default:
            return "无法打开文件：" + ErrorText(error);
    }
}

// "\\?\C:\a" and "\\?\UNC\server\share" as the paths users know.
std::wstring WithoutLongPrefix(std::wstring path) {
    // Tested first, because the UNC form begins with the shorter prefix as well. Dropping 8
    // characters from "\\?\UNC\server\share" leaves "server\share", which gets its two backslashes
    // back; "\\?\C:\a" only loses 4.
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        return L"\\\\" + path.substr(8);
    }
    if (path.starts_with(L"\\\\?\\")) {
        return path.substr(4);
    }
    return path;
}

// The writer handed to Replace's callback. It borrows the temporary file's handle, which Replace
// owns and closes, so it must not be kept after the callback returns.
class Win32Replacement : public ReplacementFile {
  public:
    explicit Win32Replacement(HANDLE file) : file_(file) {}
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
        const char* bytes = static_cast<const char*>(data);
        // WriteFile counts in a DWORD, so large data goes in pieces of at most 1 GiB, and a
        // partial write continues where it stopped. A write of 0 bytes is a failure, as the loop
        // would otherwise never end.
        while (size > 0) {
            // The position travels with each call, split in two halves: offset 0x100000010 is
            // OffsetHigh 1 and Offset 0x10. The file pointer is not relied on, so blocks may be
            // written in any order.
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
            DWORD written = 0;
            if (!::WriteFile(file_, bytes, chunk, &written, &at) || written == 0) {
                FailSaving("无法写入临时文件：" + ErrorText(::GetLastError()));
            }
            bytes += written;
            size -= written;
            offset += written;
        }
    }

  private:
    HANDLE file_;
};

// The original's access rules (its DACL) and attributes, set through the new file's handle.
void CopySecurityAndAttributes(HANDLE from, HANDLE to, DWORD attributes) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(from, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                          nullptr, &descriptor) == ERROR_SUCCESS) {
        const DWORD set = ::SetSecurityInfo(to, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, dacl, nullptr);
        ::LocalFree(descriptor);
        if (set != ERROR_SUCCESS) {
            FailSaving("无法保留文件的访问权限：" + ErrorText(set));
        }
    }
    // The zeroed times leave the file's times as they are. Read-only is not among the kept
    // attributes, as Replace has refused such a document before.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes =
        (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
    // Zero would mean "leave the attributes alone", and the new document would stay hidden and
    // temporary. NORMAL clears both.
    if (basic.FileAttributes == 0) {
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    ::SetFileInformationByHandle(to, FileBasicInfo, &basic, sizeof basic);
}

// Renames the open file over target, through its handle.
bool RenameOver(HANDLE file, const std::wstring& target) {
    // FILE_RENAME_INFO ends in a one-character array, so the name runs on past the structure into
    // the extra bytes. FileNameLength counts bytes without a terminator: 10 characters are 20.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), rename->FileName);
    return ::SetFileInformationByHandle(file, FileRenameInfo, rename,
                                        static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace

struct DocumentFile::State {
    std::string RealPath;
    std::wstring WidePath;  // the real path
    std::wstring Folder;    // with its trailing separator
    Handle Directory;       // held so that the folder cannot be renamed away meanwhile
    Handle File;
    Identity Opened;
};

DocumentFile::DocumentFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
DocumentFile::~DocumentFile() = default;

std::unique_ptr<DocumentFile> DocumentFile::Open(const std::string& path) {
    if (const auto problem = PathLengthProblem(path)) {
        Fail(*problem);
    }
    auto state = std::make_unique<State>();
    const std::wstring wide = ToWide(path);
    // Asked first for the sake of the message: opening a folder without backup semantics fails
    // with access denied, which would read as a permission problem.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        Fail("这是一个文件夹，不是文档。");
    }
    // Sharing only deletion (the rename over it): no other run, nor Word, can open it for
    // reading or writing while it is processed.
    state->File = Handle(::CreateFileW(wide.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!state->File.Valid()) {
        Fail(OpenFailure(::GetLastError()));
    }
    // Devices and pipes can be opened by name as well, but have no size or positions to read from.
    if (::GetFileType(state->File.Get()) != FILE_TYPE_DISK) {
        Fail("这不是普通文件，无法作为文档打开。");
    }
    const auto opened = IdentityOf(state->File.Get());
    if (!opened) {
        Fail(OpenFailure(::GetLastError()));
    }
    state->Opened = *opened;
    // The real path of the file opened, resolved now and never again.
    std::wstring final(32768, L'\0');
    // On success the length excludes the terminator; with too small a buffer it is the size
    // needed, hence the test against final.size(). On failure the path is resolved from the name
    // instead.
    const DWORD length = ::GetFinalPathNameByHandleW(state->File.Get(), final.data(),
                                                     static_cast<DWORD>(final.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= final.size()) {
        state->WidePath = ToWide(platform::RealPath(path));
    } else {
        final.resize(length);
        state->WidePath = WithoutLongPrefix(final);
    }
    state->RealPath = FromWide(state->WidePath);
    // "C:\docs\a.docx" gives "C:\docs\". The separator stays because file names are appended
    // directly.
    const auto separator = state->WidePath.find_last_of(L"\\/");
    state->Folder =
        separator == std::wstring::npos ? L".\\" : state->WidePath.substr(0, separator + 1);
    state->Directory = Handle(::CreateFileW(state->Folder.c_str(), FILE_LIST_DIRECTORY,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::unique_ptr<DocumentFile> document(new DocumentFile(std::move(state)));
    // Comes after the folder is held. It catches a document that was renamed or swapped between
    // opening it and resolving its path.
    document->CheckUnchanged();
    CleanFolderOnce(document->state_->Folder);
    return document;
}

const std::string& DocumentFile::RealPath() const {
    return state_->RealPath;
}

// The size recorded at opening; CheckUnchanged fails once the file no longer has it.
std::uint64_t DocumentFile::Size() const {
    return state_->Opened.Size;
}

// Returns fewer bytes than asked only at the end of the file. With 10 bytes in the file, reading 8
// from offset 6 gets 4, then meets the end at position 10 and returns 4.
std::size_t DocumentFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) const {
    char* bytes = static_cast<char*>(data);
    std::size_t total = 0;
    while (total < size) {
        OVERLAPPED at{};
        const std::uint64_t position = offset + total;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const std::size_t left = size - total;
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!::ReadFile(state_->File.Get(), bytes + total, chunk, &got, &at)) {
            // Reading at or past the end with an explicit position is reported as this error, not
            // as a success with 0 bytes; both end the loop.
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            Fail("无法读取文件：" + ErrorText(::GetLastError()));
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    return total;
}

// Two questions: whether the open file still has its recorded size and write time, and whether the
// name still leads to that very file and not to a link, a folder or another file. An answer that
// cannot be had counts as changed.
void DocumentFile::CheckUnchanged() const {
    const auto now = IdentityOf(state_->File.Get());
    const auto named = IdentityAtName(state_->WidePath);
    if (!now || !SameContentsStamp(*now, state_->Opened) || !named ||
        (named->Attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        !SameFile(*named, state_->Opened)) {
        Fail(kDocumentChanged);
    }
}

// Either the document is replaced whole or an exception leaves and the temporary file is removed.
// After success the document's handle is closed, so ReadAt and a second Replace fail.
void DocumentFile::Replace(const std::function<void(ReplacementFile&)>& write) {
    State& s = *state_;
    CheckUnchanged();
    if ((s.Opened.Attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        FailSaving("文档是只读文件");
    }
    std::wstring temporaryPath;
    Handle temporary;
    // Only a name already taken leads to another try with new random letters; any other error ends
    // the attempt at once.
    for (int attempt = 0; attempt < 100 && !temporary.Valid(); ++attempt) {
        temporaryPath = s.Folder + ToWide(NewTemporaryFileName(::GetCurrentProcessId()));
        // New, never an existing file or link; shared with nobody while it exists, so that
        // nobody can open, rename or replace it.
        temporary = Handle(::CreateFileW(
            temporaryPath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr,
            CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr));
        if (!temporary.Valid() && ::GetLastError() != ERROR_FILE_EXISTS &&
            ::GetLastError() != ERROR_ALREADY_EXISTS) {
            FailSaving("无法创建临时文件：" + ErrorText(::GetLastError()));
        }
    }
    if (!temporary.Valid()) {
        FailSaving("无法创建临时文件");
    }
    // Marks the file for deletion, which happens when its last handle closes; the DELETE right
    // asked for above allows this as well as the rename.
    const auto removeTemporary = [&] {
        FILE_DISPOSITION_INFO disposition{TRUE};
        ::SetFileInformationByHandle(temporary.Get(), FileDispositionInfo, &disposition,
                                     sizeof disposition);
        temporary.Reset();
    };
    try {
        Win32Replacement replacement(temporary.Get());
        write(replacement);
        CopySecurityAndAttributes(s.File.Get(), temporary.Get(), s.Opened.Attributes);
        // The data must be on disk before the rename: otherwise a power cut could leave the
        // document's name on a file whose contents were never written.
        if (!::FlushFileBuffers(temporary.Get())) {
            FailSaving("无法把数据写入磁盘：" + ErrorText(::GetLastError()));
        }
        // Repeated because the callback may have taken long; this is the last look before the
        // document is given up.
        CheckUnchanged();
        // The document's own handle goes first: a file open elsewhere cannot be replaced. The
        // rename only replaces the name, so whatever took its place meanwhile is replaced
        // itself, never written through.
        s.File.Reset();
        if (!RenameOver(temporary.Get(), s.WidePath)) {
            FailSaving("无法替换原文件：" + ErrorText(::GetLastError()));
        }
    } catch (...) {
        removeTemporary();
        // The handle is still open only if the failure came before the rename was tried. If the
        // document has changed meanwhile, that error is thrown in place of the first, whose
        // message may say that the original is untouched.
        if (s.File.Valid()) {
            CheckUnchanged();
        }
        throw;
    }
}

// Makes the next Open in each folder look for stale files again.
void ForgetCleanedFolders() {
    std::lock_guard lock(cleanedMutex);
    cleaned.clear();
}

}  // namespace inkveil::platform
