/*
 * Checks how one entry of the list becomes one processed document: finding the real file, lifting
 * and restoring its write protection, leaving alone what Word has open, and describing failures.
 * The fixture serves as the source of instances, so it can look at the files' permissions, or
 * throw, at the moment ProcessEntry takes its instance. The files are real ones in a scratch
 * folder, while the word processor is a fake that opens just the documents registered in the
 * recorder. A test therefore writes the file, registers its path, calls Process, and then looks at
 * the permissions and the recorded calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <vector>

#include "batch/batch_run.h"
#include "fakes/recording_word.h"
#include "platform/paths.h"
#include "platform/utf8.h"
#include "scratch_folder.h"

namespace inkveil::testing {
namespace {

namespace fs = std::filesystem;

class EntryTest : public ::testing::Test, public InstanceSource {
  protected:
    // Notes for each registered document whether its owner may write it at this moment. fs::status
    // follows links, so a link's path reports the file it leads to. The note is made before
    // failInstance can throw.
    word::Application& ForNextDocument() override {
        for (const auto& [path, document] : recorder.Documents) {
            writableWhenTaken[path] |= (fs::status(platform::PathFromUtf8(path)).permissions() &
                                        fs::perms::owner_write) != fs::perms::none;
        }
        if (failInstance)
            failInstance();
        return *application;
    }

    // Returns the failure's message, or nothing on success, so EXPECT_FALSE(Process(...)) in the
    // tests means the entry went well.
    std::optional<std::string> Process(const std::string& entry) {
        return ProcessEntry(entry, settings, *this);
    }

    // Takes the path out of the first recorded open and gives an empty string when nothing was
    // opened. "Documents.Open(/t/a.docx, )" has 27 characters; without the 15 in front and the 3
    // at the end, the 9 of "/t/a.docx" remain.
    std::string OpenedPath() const {
        for (const auto& call : recorder.Calls) {
            if (call.rfind("Documents.Open(", 0) == 0) {
                return call.substr(15, call.size() - 15 - 3);  // without ", )"
            }
        }
        return {};
    }

    std::function<void()> failInstance;  // throws, when set, as the instance is taken
    ScratchFolder folder;
    std::map<std::string, bool> writableWhenTaken;  // by path: when an instance was taken
    Recorder recorder;
    // The factory needs the recorder and the application needs the factory, so these members have
    // to stay in this order.
    FakeFactory factory{recorder};
    std::unique_ptr<word::Application> application = factory.Create(word::kWordProgId);
    JobSettings settings = [] {
        JobSettings s;
        s.Operation = Operation::RemoveWatermarks;
        return s;
    }();
};

TEST_F(EntryTest, AReadOnlyDocumentIsWritableWhileProcessedAndReadOnlyAgainAfter) {
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const std::string saved = folder.Write("saved.docx");
    const std::string failed = folder.Write("failed.docx");
    recorder.Documents[saved];
    recorder.Documents[failed];
    // The failure hits the first document closed with saving, so "failed" has to be processed
    // before "saved". It shows that protection also comes back when the save goes wrong.
    recorder.FailAt("Document.Close(true)", "磁盘已满");
    for (const std::string& path : {failed, saved}) {
        fs::permissions(platform::PathFromUtf8(path), readOnly);
    }
    EXPECT_TRUE(Process(failed));
    EXPECT_FALSE(Process(saved));
    for (const std::string& path : {failed, saved}) {
        EXPECT_TRUE(writableWhenTaken[path]) << path;
        // Compares the full set of permissions, so the rights of the group and of others must come
        // back as well, not just the missing write right.
        EXPECT_EQ(fs::status(platform::PathFromUtf8(path)).permissions(), readOnly) << path;
    }
    EXPECT_TRUE(recorder.Documents[saved].Saved);
}

#ifndef _WIN32
// Through a link, the document it leads to is made writable and read-only again, the link stays
// what it is; a writable one through a link is left as it is.
TEST_F(EntryTest, ALinkedDocumentsAttributesAreThoseOfTheFileItLeadsTo) {
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read;
    const auto writable = readOnly | fs::perms::owner_write;
    const struct {
        const char* Name;
        fs::perms Permissions;
    } cases[] = {{"locked", readOnly}, {"open", writable}};
    for (const auto& c : cases) {
        // The target lies in a subfolder and the link beside it under the same name, so the two
        // paths differ and cannot be mistaken for each other.
        const std::string target = folder.Write(std::string("real/") + c.Name + ".docx");
        const std::string link = folder.Path(std::string(c.Name) + ".docx");
        fs::create_symlink(platform::PathFromUtf8(target), platform::PathFromUtf8(link));
        fs::permissions(platform::PathFromUtf8(target), c.Permissions);
        recorder.Documents[link];
        EXPECT_FALSE(Process(link)) << c.Name;
        EXPECT_TRUE(writableWhenTaken[link]) << c.Name;
        // The "open" case guards against setting read-only after every run: a target that was
        // writable before must still be writable.
        EXPECT_EQ(fs::status(platform::PathFromUtf8(target)).permissions(), c.Permissions)
            << c.Name;
        EXPECT_TRUE(fs::is_symlink(platform::PathFromUtf8(link))) << c.Name;
    }
}
#endif

// Word keeps "~$" + the name beside a document it has open, shortened for longer names.
TEST_F(EntryTest, ADocumentWithWordsOwnerFileBesideItIsSkipped) {
    // The cases differ in the length of the name before the extension: 2 characters stay whole, 7
    // lose the first, 8 and 9 lose the first two. Characters count here, not bytes: the name of 8
    // Chinese characters takes 24 bytes in UTF-8.
    const struct {
        const char* Document;
        const char* Owner;
    } cases[] = {
        {"报告.docx", "~$报告.docx"},
        {"Report1.docx", "~$eport1.docx"},
        {"Document1.docx", "~$cument1.docx"},
        {"年度工作总结报告.docx", "~$工作总结报告.docx"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.Write(c.Document, "original");
        folder.Write(c.Owner, "owner");
        // The document is registered, so the fake would open it. Only the owner file beside it can
        // be the reason for the failure.
        recorder.Documents[path];
        const auto failure = Process(path);
        ASSERT_TRUE(failure) << c.Document;
        EXPECT_NE(failure->find("Word 中打开"), std::string::npos) << *failure;
        EXPECT_NE(failure->find(c.Owner), std::string::npos) << *failure;
        EXPECT_EQ(ReadFile(path), "original");
    }
    // Stands after the loop because the calls add up in the recorder: an empty path here means
    // that none of the cases was opened.
    EXPECT_EQ(OpenedPath(), "");
}

TEST_F(EntryTest, APathTooLongForTheSystemFailsWithAMessage) {
    // The name has 305 characters with its extension, more than the 255 that common file systems
    // allow for one name.
    const auto failure = Process(folder.Path(std::string(300, 'a') + ".docx"));
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("过长"), std::string::npos) << *failure;
    EXPECT_EQ(OpenedPath(), "");
}

// What the log says must be readable by the user: no "std::bad_alloc", no English alone.
TEST_F(EntryTest, EveryKindOfFailureIsDescribedInChinese) {
    const std::string path = folder.Write("a.docx");
    recorder.Documents[path];
    // One case for each way a failure can arrive: the word processor's own error, whose text is
    // passed on, lack of memory, another standard exception, here from at(1) on an empty vector,
    // and a thrown value that is no exception class.
    const struct {
        std::function<void()> Throw;
        std::string Expected;
    } cases[] = {
        {[] { throw word::AutomationError("文档已损坏。"); }, "文档已损坏。"},
        {[] { throw std::bad_alloc(); }, "内存不足，无法处理该文档"},
        {[] { std::vector<int>().at(1); }, "处理时发生内部错误（"},
        {[] { throw 42; }, "处理时发生未知的内部错误"},
    };
    for (const auto& c : cases) {
        failInstance = c.Throw;
        const auto failure = Process(path);
        ASSERT_TRUE(failure);
        // Position 0 means that the message begins with the expected text. For the internal error
        // that text ends at the opening bracket, so what follows is left open.
        EXPECT_EQ(failure->find(c.Expected), 0u) << *failure;
        EXPECT_EQ(failure->find("std::"), std::string::npos) << *failure;
    }
}

TEST_F(EntryTest, AQuestionMarkStandsForOneCharacterOfTheRealName) {
    const std::string real = folder.Write("résumé 报告.docx");
    recorder.Documents[real];
    // Each "?" has to cover a whole character: "é" takes two bytes in UTF-8 and each of the two
    // Chinese characters three, so matching by bytes would not find the file.
    EXPECT_FALSE(Process(folder.Path("r?sum? ??.docx")));
    EXPECT_EQ(OpenedPath(), real);
}

#ifndef _WIN32
TEST_F(EntryTest, AnEntryThatExistsAsWrittenIsTakenAsWritten) {
    // "?" is a legal character of a file name here.
    const std::string literal = folder.Write("why?.docx");
    // A decoy that "why?.docx" would match as a pattern. Only the file whose name is exactly as
    // written may be opened.
    folder.Write("whyX.docx");
    recorder.Documents[literal];
    EXPECT_FALSE(Process(literal));
    EXPECT_EQ(OpenedPath(), literal);
}
#endif

TEST_F(EntryTest, APatternThatMatchesNothingResolvesToTheFolderAndFails) {
    const auto failure = Process(folder.Path("n?thing.docx"));
    ASSERT_TRUE(failure);
    // Opening is still tried, with the folder's path and a separator at its end. No such document
    // is registered in the fake, and that gives the failure.
    EXPECT_EQ(OpenedPath(), folder.Path() + platform::kPathSeparator);
}

TEST_F(EntryTest, AMatchingPatternUnlocksTheResolvedFile) {
    const std::string real = folder.Write("ü.docx");
    recorder.Documents[real];
    fs::permissions(platform::PathFromUtf8(real), fs::perms::owner_read);
    EXPECT_FALSE(Process(folder.Path("?.docx")));
    // Looks under the real name, not the pattern: write protection must be lifted on the file that
    // was found, and the next check wants it back afterwards.
    EXPECT_TRUE(writableWhenTaken[real]);
    EXPECT_EQ(fs::status(platform::PathFromUtf8(real)).permissions() & fs::perms::owner_write,
              fs::perms::none);
}

}  // namespace
}  // namespace inkveil::testing
