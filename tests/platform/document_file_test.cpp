// Opening a document once and replacing it, against others who write into the same folder at
// the same time: the swaps are done by a helper thread the moment the temporary file appears.
#include "platform/document_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "scratch_folder.h"

namespace inkveil::testing {
namespace {

namespace fs = std::filesystem;
using platform::DocumentFile;
using platform::FileError;

// Uses lstat so that a link is judged itself and not the file it leads to. The mask drops the file
// type and keeps the permission bits, with setuid, setgid and sticky.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Sets access and modification time to a moment long past, so that any later write moves the
// modification time visibly, however coarse the file system's clock is.
void SetOldTime(const std::string& path) {
    const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Lists one level only, links and subfolders included. Directory order is unspecified, so the
// names are sorted to be comparable with a fixed list.
std::vector<std::string> Names(const ScratchFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Gives the full path of the first temporary file in sorted order, or an empty string when there
// is none.
std::string TemporaryIn(const ScratchFolder& folder) {
    for (const std::string& name : Names(folder)) {
        if (name.starts_with(platform::kTemporaryPrefix)) {
            return folder.Path(name);
        }
    }
    return {};
}

// Waits, on its own thread, for a temporary file to be created in the folder, then does its
// swap at once; the writer of the replacement goes on only when the swap is done.
class SwapWhenTemporaryAppears {
  public:
    // The watch is added before the constructor returns, so a file created later is queued even if
    // the thread is not yet polling. The folder is captured by reference and must outlive this
    // object.
    SwapWhenTemporaryAppears(const ScratchFolder& folder,
                             std::function<void(const std::string&)> swap)
        : inotify_(::inotify_init1(IN_CLOEXEC)) {
        ::inotify_add_watch(inotify_, folder.Path().c_str(), IN_CREATE);
        helper_ = std::thread([this, &folder, swap = std::move(swap)] {
            pollfd wait{inotify_, POLLIN, 0};
            alignas(inotify_event) char events[4096];
            // Each wait lasts at most ten seconds. When nothing comes, the loop ends and the
            // promise is fulfilled anyway, so that no one waits for it forever.
            while (::poll(&wait, 1, 10000) == 1) {
                const ssize_t length = ::read(inotify_, events, sizeof events);
                // One read can return several events of varying length: each is the fixed header
                // plus len bytes of padded name, so the step to the next must add both. A failed
                // read gives -1 and the loop is skipped.
                for (ssize_t at = 0; at < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    if (event->len > 0 &&
                        std::string_view(event->name).starts_with(platform::kTemporaryPrefix)) {
                        // Only the first match is acted on. A link put in the temporary file's
                        // place raises a creation event with the same prefix, and a second
                        // set_value would throw. The swap must not throw, since an exception
                        // leaving the thread ends the process.
                        swap(folder.Path(event->name));
                        done_.set_value();
                        return;
                    }
                }
            }
            done_.set_value();
        });
    }
    ~SwapWhenTemporaryAppears() {
        // The thread must be finished before the descriptor it polls is closed and before the
        // members it uses are destroyed.
        helper_.join();
        ::close(inotify_);
    }
    // To be called by the writer of the replacement.
    void WaitForTheSwap() {
        // A promise hands out its future once, so this may be called only once for each object.
        ASSERT_EQ(done_.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }

  private:
    // The thread comes last among the members and is started in the constructor's body, when the
    // descriptor and the promise already exist.
    int inotify_;
    std::promise<void> done_;
    std::thread helper_;
};

struct Race {
    const char* Case;
    // What the other user does, given the document's and the temporary file's path and the
    // path of a file of someone else's (the "target") that must stay untouched.
    std::function<void(const std::string& document, const std::string& temporary,
                       const std::string& target)>
        Swap;
    const char* Left;  // what the document's name holds afterwards
};

class RaceTest : public ::testing::TestWithParam<Race> {};

// The document is opened first, then the watcher is set up, then the replacement starts. The
// callback holds the writer until the swap is done, so the swap falls between the creation of the
// temporary file and the end of the save in every run.
TEST_P(RaceTest, TheSaveFailsAndTouchesNothingButItsOwnTemporaryFile) {
    ScratchFolder folder;
    ScratchFolder elsewhere;
    const std::string document = folder.Write("报告.docx", "original");
    SetOldTime(document);  // as documents are: a rewrite shows in the time
    const std::string target = elsewhere.Write("target", "someone else's");
    ::chmod(target.c_str(), 0640);
    auto opened = DocumentFile::Open(document);
    // Built before Replace is called, because a temporary file created before the watch existed
    // would go unseen.
    SwapWhenTemporaryAppears other(folder, [&](const std::string& temporary) {
        GetParam().Swap(document, temporary, target);
    });
    try {
        opened->Replace([&](platform::ReplacementFile& file) {
            other.WaitForTheSwap();
            file.WriteAt(0, "new version", 11);
        });
        ADD_FAILURE() << "saved although " << GetParam().Case;
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), platform::kDocumentChanged);
    }
    EXPECT_EQ(ReadFile(target), "someone else's");
    // The mode is checked beside the bytes, since a chmod that followed a planted link would leave
    // the bytes as they were.
    EXPECT_EQ(ModeOf(target), 0640u);
    // Reading follows links, so where the name has become a link this gives the target's text.
    EXPECT_EQ(ReadFile(document), GetParam().Left);
    for (const std::string& name : Names(folder)) {
        // Only what the other user put there may stay: links, to the target.
        const std::string path = folder.Path(name);
        // The hard link case leaves an ordinary file under the temporary name. It must hold the
        // target's text; "new version" here would mean the save's own file was left behind.
        if (name.starts_with(platform::kTemporaryPrefix) && !fs::is_symlink(path)) {
            EXPECT_EQ(ReadFile(path), "someone else's") << name;
        }
    }
}

// The descriptions hold spaces, which test names may not, so the tests are named by index.
INSTANTIATE_TEST_SUITE_P(
    OtherUser, RaceTest,
    ::testing::Values(
        Race{"the document was replaced by a link",
             [](const std::string& document, const std::string&, const std::string& target) {
                 // The opened file lives on under the new name; only the document's old name now
                 // leads elsewhere.
                 fs::rename(document, document + ".moved");
                 fs::create_symlink(target, document);
             },
             "someone else's"},
        Race{"the temporary file was replaced by a link",
             [](const std::string&, const std::string& temporary, const std::string& target) {
                 fs::remove(temporary);
                 fs::create_symlink(target, temporary);
             },
             "original"},
        Race{"the temporary file was replaced by a hard link",
             [](const std::string&, const std::string& temporary, const std::string& target) {
                 // A hard link shows as a regular file, so a check for symbolic links does not
                 // notice it; only the file's identity differs. Both scratch folders must be on
                 // one file system for the link to be made.
                 fs::remove(temporary);
                 fs::create_hard_link(target, temporary);
             },
             "original"},
        Race{"the document was rewritten in place",
             [](const std::string& document, const std::string&, const std::string&) {
                 // Opening with ios::in as well keeps the old content, so four bytes are
                 // overwritten and "original" becomes "ORIGinal". File and length stay the same,
                 // and the old time set earlier makes the write show.
                 std::ofstream(document, std::ios::binary | std::ios::in) << "ORIG";
             },
             "ORIGinal"},
        Race{"another run saved the document meanwhile",
             [](const std::string& document, const std::string&, const std::string&) {
                 // Written under another name and renamed over the document, so the name leads to
                 // a different file from the one opened.
                 const std::string other = document + ".other";
                 std::ofstream(other, std::ios::binary) << "other run";
                 fs::rename(other, document);
             },
             "other run"}),
    [](const auto& race) { return "Case" + std::to_string(race.index); });

TEST(DocumentFileTest, AReplacementKeepsModeAndAttributesAndIsPrivateWhileWritten) {
    ScratchFolder folder;
    const std::string document = folder.Write("a.docx", "original");
    ::chmod(document.c_str(), 0640);
    // Not every file system takes user attributes, so the result is remembered and the check below
    // is made only where setting one worked.
    const bool attributes = ::setxattr(document.c_str(), "user.origin", "scan", 4, 0) == 0;
    auto opened = DocumentFile::Open(document);
    EXPECT_EQ(opened->RealPath(), fs::canonical(document).string());
    opened->Replace([&](platform::ReplacementFile& file) {
        // The document is 0640, yet its replacement must be closed to the group while it is being
        // written; the document's mode is seen on it only after the save.
        EXPECT_EQ(ModeOf(TemporaryIn(folder)), 0600u);
        // The second half is written first: offsets are absolute, so the order of the writes does
        // not matter and the result is "12345678".
        file.WriteAt(4, "5678", 4);
        file.WriteAt(0, "1234", 4);
    });
    EXPECT_EQ(ReadFile(document), "12345678");
    EXPECT_EQ(ModeOf(document), 0640u);
    if (attributes) {
        // The attribute is stored without a terminator; the zeroed buffer supplies it for the
        // string comparison.
        char value[8] = {};
        EXPECT_EQ(::getxattr(document.c_str(), "user.origin", value, sizeof value), 4);
        EXPECT_STREQ(value, "scan");
    }
    EXPECT_EQ(Names(folder), std::vector<std::string>{"a.docx"});
}

TEST(DocumentFileTest, ThroughALinkTheFileItLeadsToIsReplacedAndTheLinkStays) {
    ScratchFolder folder;
    const std::string real = folder.Write("real.docx", "original");
    fs::create_directory(folder.Path("inner"));
    const std::string realInner = folder.Write("inner/b.docx", "original");
    // The link is the document's name, a folder on its way, or both.
    const std::string linkedFolder = folder.Path("linked");
    fs::create_directory_symlink(folder.Path("inner"), linkedFolder);
    fs::create_symlink(real, folder.Path("link.docx"));
    // Two links in a row: this name leads to linked/b.docx, and linked leads to inner.
    fs::create_symlink(folder.Path("linked/b.docx"), folder.Path("link-b.docx"));
    const struct {
        std::string Opened;
        std::string Real;
    } cases[] = {
        {folder.Path("link.docx"), real},
        {linkedFolder + "/b.docx", realInner},
        {linkedFolder + "/../real.docx", real},
        {folder.Path("link-b.docx"), realInner},
    };
    // Both real files come up twice, so each pass writes text naming the path it opened. The
    // document is released at the end of a pass; otherwise the next open of the same file would be
    // refused as busy.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Opened);
        auto opened = DocumentFile::Open(c.Opened);
        EXPECT_EQ(opened->RealPath(), fs::canonical(c.Real).string());
        platform::ReplaceWithBytes(*opened, "new " + c.Opened);
        EXPECT_EQ(ReadFile(c.Real), "new " + c.Opened);
    }
    EXPECT_TRUE(fs::is_symlink(folder.Path("link.docx")));
    EXPECT_TRUE(fs::is_symlink(linkedFolder));
    EXPECT_TRUE(fs::is_symlink(folder.Path("link-b.docx")));
    // In byte order "-" comes before "." and both before letters, hence link-b.docx, link.docx,
    // linked.
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"inner", "link-b.docx", "link.docx",
                                                       "linked", "real.docx"}));
    EXPECT_EQ(fs::directory_iterator(folder.Path("inner"))->path().filename(), "b.docx");
}

TEST(DocumentFileTest, AFailedWriteLeavesTheOriginalAndNoTemporaryFile) {
    ScratchFolder folder;
    const std::string document = folder.Write("a.docx", "original");
    auto opened = DocumentFile::Open(document);
    // The callback fails after four bytes are written, and its exception must reach the caller as
    // thrown, not turned into a FileError.
    EXPECT_THROW(opened->Replace([](platform::ReplacementFile& file) {
        file.WriteAt(0, "half", 4);
        throw std::runtime_error("disk full");
    }),
                 std::runtime_error);
    EXPECT_EQ(ReadFile(document), "original");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"a.docx"});
}

TEST(DocumentFileTest, ADocumentInProcessingCannotBeOpenedAgainUntilItIsDone) {
    ScratchFolder folder;
    const std::string document = folder.Write("a.docx", "original");
    auto first = DocumentFile::Open(document);
    try {
        DocumentFile::Open(document);
        ADD_FAILURE() << "opened twice";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), platform::kDocumentBusy);
    }
    // Another process is kept out just the same.
    const pid_t child = ::fork();
    // The child reports by exit code, 3 for refused and 0 for opened. It leaves through _exit so
    // that its copies of the folder and the open document are not destroyed there.
    if (child == 0) {
        try {
            DocumentFile::Open(document);
        } catch (const FileError&) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // Letting go of the first object is what frees the document, so it must come before the last
    // open.
    first.reset();
    EXPECT_NO_THROW(DocumentFile::Open(document));
}

TEST(DocumentFileTest, BytesComeFromTheFileOpenedEvenWhenItsNameIsTakenAway) {
    ScratchFolder folder;
    const std::string document = folder.Write("a.docx", "original");
    auto opened = DocumentFile::Open(document);
    fs::remove(document);
    // The impostor is as long as the original, eight bytes, so its length does not give it away.
    folder.Write("a.docx", "impostor");
    char bytes[16] = {};
    // Sixteen bytes are asked for and eight exist: the read stops at the end of the file and
    // returns what it got.
    EXPECT_EQ(opened->ReadAt(0, bytes, sizeof bytes), 8u);
    EXPECT_STREQ(bytes, "original");
    EXPECT_THROW(opened->CheckUnchanged(), FileError);
}

TEST(DocumentFileTest, OpeningRemovesTheTemporaryFilesOfProcessesThatAreGone) {
    ScratchFolder folder;
    // The child ends at once and is waited for, which frees its process number; unreaped, it would
    // still count as existing.
    const pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    ::waitpid(gone, nullptr, 0);
    const std::string prefix(platform::kTemporaryPrefix);
    const std::string suffix(platform::kTemporarySuffix);
    // A temporary name carries its process number right after the prefix. The three names cover a
    // process that is gone, one that still runs (the parent of this test), and a name with no
    // number, which must be left alone.
    const std::string stale = prefix + std::to_string(gone) + "-k3j5h2" + suffix;
    const std::string live = prefix + std::to_string(::getppid()) + "-a8d7f6" + suffix;
    const std::string notOurs = prefix + "notes" + suffix;
    for (const std::string& name : {stale, live, notOurs}) {
        folder.Write(name, "left over");
    }
    folder.Write("a.docx", "original");
    // Comes after the leftovers are in place and before the open that must clear them.
    platform::ForgetCleanedFolders();
    DocumentFile::Open(folder.Path("a.docx"));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{live, notOurs, "a.docx"}));
}

TEST(DocumentFileTest, OpenFailuresSayWhy) {
    ScratchFolder folder;
    ::mkfifo(folder.Path("pipe.docx").c_str(), 0600);
    // With its extension the name has 305 bytes, beyond the 255 Linux file systems commonly allow
    // for one name; the 5001-byte path below also exceeds the 4096 allowed for a whole path.
    const std::string tooLong = folder.Path(std::string(300, 'a') + ".docx");
    const struct {
        std::string Path;
        const char* Said;
    } cases[] = {
        {folder.Path("missing.docx"), "找不到文件"}, {folder.Path(), "文件夹"},
        {folder.Path("pipe.docx"), "不是普通文件"},  {tooLong, "过长"},
        {"/" + std::string(5000, 'b'), "过长"},
    };
    // The pipe has no writer, and a plain blocking open for reading would wait for one, so this
    // case also shows that opening does not hang.
    for (const auto& c : cases) {
        try {
            DocumentFile::Open(c.Path);
            ADD_FAILURE() << "opened " << c.Path;
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Said), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace inkveil::testing
