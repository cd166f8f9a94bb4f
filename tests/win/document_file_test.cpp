// Opening a document once and replacing it through handles, against others who work in the same
// folder at the same time.
#include "platform/document_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "attributes.h"
#include "platform/file_attributes.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"
#include "scratch_folder.h"

namespace inkveil::testing {

using inkveil::platform::DocumentFile;
using inkveil::platform::FileError;
using inkveil::platform::ForgetCleanedFolders;
using inkveil::platform::FromWide;
using inkveil::platform::kAttrHidden;
using inkveil::platform::kDocumentBusy;
using inkveil::platform::kDocumentChanged;
using inkveil::platform::kTemporaryPrefix;
using inkveil::platform::kTemporarySuffix;
using inkveil::platform::ReplacementFile;
using inkveil::platform::ToWide;

namespace {

std::vector<std::string> Names(const ScratchFolder& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(ToWide(folder.Path("*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::string name = FromWide(found.cFileName);
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::string TemporaryIn(const ScratchFolder& folder) {
    for (const std::string& name : Names(folder)) {
        if (name.starts_with(kTemporaryPrefix)) {
            return folder.Path(name);
        }
    }
    return {};
}

// What another program gets when it opens the file.
DWORD OpenError(const std::string& path, DWORD access) {
    const HANDLE file = ::CreateFileW(ToWide(path).c_str(), access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return ::GetLastError();
    }
    ::CloseHandle(file);
    return ERROR_SUCCESS;
}

TEST(Win32DocumentFile, AReplacementTakesThePlaceOfTheDocumentAndLeavesNothingElse) {
    ScratchFolder folder;
    const std::string document = WithAttributes(folder.Write("报告.docx", "original"), kAttrHidden);
    auto opened = DocumentFile::Open(document);
    EXPECT_EQ(opened->Size(), 8u);
    char head[4] = {};
    EXPECT_EQ(opened->ReadAt(4, head, sizeof head), 4u);
    EXPECT_EQ(std::string(head, 4), "inal");
    opened->Replace([&](ReplacementFile& file) {
        EXPECT_FALSE(TemporaryIn(folder).empty());
        file.WriteAt(3, "4567", 4);
        file.WriteAt(0, "123", 3);
    });
    opened.reset();
    EXPECT_EQ(ReadFile(document), "1234567");
    EXPECT_NE(::GetFileAttributesW(ToWide(document).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"报告.docx"});
}

// The share modes do what an advisory lock and a no-follow creation do elsewhere: while a
// document is processed nobody else opens it for reading or writing, and nobody touches the
// temporary file at all.
TEST(Win32DocumentFile, WhileProcessedTheDocumentAndTheTemporaryFileAreKeptFromOthers) {
    ScratchFolder folder;
    const std::string document = folder.Write("a.docx", "original");
    auto opened = DocumentFile::Open(document);
    try {
        DocumentFile::Open(document);
        ADD_FAILURE() << "opened twice";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), kDocumentBusy);
    }
    EXPECT_EQ(OpenError(document, GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(OpenError(document, GENERIC_READ), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    opened->Replace([&](ReplacementFile& file) {
        const std::string temporary = TemporaryIn(folder);
        EXPECT_EQ(OpenError(temporary, GENERIC_READ), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(::DeleteFileW(ToWide(temporary).c_str()));
        EXPECT_FALSE(::MoveFileExW(ToWide(document).c_str(), ToWide(temporary).c_str(),
                                   MOVEFILE_REPLACE_EXISTING));
        file.WriteAt(0, "new", 3);
    });
    EXPECT_EQ(ReadFile(document), "new");
}

// The document can be renamed away while it is processed (its share mode allows what a rename
// over it needs), and something else put under its name: the save then fails and touches
// neither.
TEST(Win32DocumentFile, ADocumentSwappedMeanwhileIsNotSavedOverNorWrittenThrough) {
    const struct {
        const char* Case;
        bool Link;  // a symbolic link to the other file takes the name, else the file itself
    } cases[] = {{"another run's version", false}, {"a link to someone else's file", true}};
    for (const auto& c : cases) {
        ScratchFolder folder;
        const std::string document = folder.Write("a.docx", "original");
        const std::string other = folder.Write("other.docx", "someone else's");
        const std::string moved = folder.Path("moved.docx");
        auto opened = DocumentFile::Open(document);
        // Replacing the name of a document in processing is refused outright.
        EXPECT_FALSE(::MoveFileExW(ToWide(other).c_str(), ToWide(document).c_str(),
                                   MOVEFILE_REPLACE_EXISTING));
        bool swapped = false;
        try {
            opened->Replace([&](ReplacementFile& file) {
                ASSERT_TRUE(::MoveFileW(ToWide(document).c_str(), ToWide(moved).c_str()))
                    << ::GetLastError();
                swapped = c.Link ? ::CreateSymbolicLinkW(ToWide(document).c_str(),
                                                         ToWide(other).c_str(), 0) != 0
                                 : ::MoveFileW(ToWide(other).c_str(), ToWide(document).c_str());
                file.WriteAt(0, "new", 3);
            });
            ADD_FAILURE() << "saved over " << c.Case;
        } catch (const FileError& error) {
            EXPECT_STREQ(error.what(), kDocumentChanged) << c.Case;
        }
        opened.reset();
        EXPECT_EQ(ReadFile(moved), "original") << c.Case;
        if (swapped) {
            // What the name holds now, or what the link leads to, is as the other user left it.
            EXPECT_EQ(ReadFile(c.Link ? other : document), "someone else's") << c.Case;
        }
        for (const std::string& name : Names(folder)) {
            EXPECT_FALSE(name.starts_with(kTemporaryPrefix)) << name;
        }
    }
}

TEST(Win32DocumentFile, AFailedWriteLeavesTheOriginalAndNoTemporaryFile) {
    ScratchFolder folder;
    const std::string document = folder.Write("a.docx", "original");
    auto opened = DocumentFile::Open(document);
    EXPECT_THROW(opened->Replace([](ReplacementFile& file) {
        file.WriteAt(0, "half", 4);
        throw std::runtime_error("disk full");
    }),
                 std::runtime_error);
    opened.reset();
    EXPECT_EQ(ReadFile(document), "original");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"a.docx"});
}

TEST(Win32DocumentFile, OpeningRemovesTheTemporaryFilesOfProcessesThatAreGone) {
    ScratchFolder folder;
    // A process that has ended: its id is no longer in use while its handle is held.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring command = L"cmd.exe /c exit";
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                 nullptr, nullptr, &startup, &process));
    ::WaitForSingleObject(process.hProcess, INFINITE);
    const std::string prefix(kTemporaryPrefix);
    const std::string suffix(kTemporarySuffix);
    const std::string stale = prefix + std::to_string(process.dwProcessId) + "-k3j5h2" + suffix;
    const std::string live = prefix + std::to_string(::GetCurrentProcessId()) + "-x" + suffix;
    const std::string notOurs = prefix + "notes" + suffix;
    for (const std::string& name : {stale, live, notOurs}) {
        folder.Write(name, "left over");
    }
    folder.Write("a.docx", "original");
    ForgetCleanedFolders();
    DocumentFile::Open(folder.Path("a.docx"));
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    std::vector<std::string> expected{live, notOurs, "a.docx"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder), expected);
}

TEST(Win32DocumentFile, OpenFailuresSayWhy) {
    ScratchFolder folder;
    const struct {
        std::string Path;
        const char* Said;
    } cases[] = {
        {folder.Path("missing.docx"), "找不到文件"},
        {folder.Path(), "文件夹"},
        {folder.Path(std::string(300, 'a') + ".docx"), "过长"},
    };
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
