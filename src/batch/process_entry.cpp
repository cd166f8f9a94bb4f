#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "platform/file_attributes.h"
#include "platform/paths.h"
#include "platform/utf8.h"
#include "watermark/document_batch.h"
#include "watermark/document_pass.h"

namespace inkveil {

namespace {

// Where the list could not hold a character of the real name it holds "?" instead; such an
// entry is resolved by the directory search. An entry that exists as written (where "?" is a
// legal file-name character) is taken as it is.
bool NeedsResolving(const std::string& entryText) {
    return entryText.find('?') != std::string::npos && !platform::FileExists(entryText);
}

// The byte length of the first n characters of UTF-8 text (all of it when it is shorter).
std::size_t FirstCharacters(const std::string& text, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t count = 0; count < n && at < text.size(); ++count) {
        ++at;
        while (at < text.size() && platform::IsUtf8Continuation(text[at])) {
            ++at;
        }
    }
    return at;
}

// The owner file Word keeps beside a document it has open: "~$" + the name, where a name of
// seven characters before its extension loses its first and a longer one its first two.
std::optional<std::string> OwnerFileBeside(const std::string& path) {
    const std::string folder = platform::GetFileFolder(path);
    const std::string name = path.substr(folder.size());
    const auto dot = name.find_last_of('.');
    const std::string stem = name.substr(0, dot);
    const auto characters = std::count_if(stem.begin(), stem.end(),
                                          [](char c) { return !platform::IsUtf8Continuation(c); });
    std::vector<std::string> candidates{"~$" + name};
    if (characters >= 7) {
        candidates.push_back("~$" + name.substr(FirstCharacters(name, characters == 7 ? 1 : 2)));
    }
    for (const std::string& candidate : candidates) {
        if (platform::FileExists(folder + candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// What the entry's document looks like before the run unlocks it: its real path and the
// attributes to give it back afterwards.
struct Unlocked {
    std::string Path;      // to open
    std::string RealPath;  // where the attributes are changed (only when they are)
    std::optional<std::uint32_t> Restore;
};

// Resolves the entry to a path and removes a read-only attribute for the time of processing.
Unlocked ResolveAndUnlock(const std::string& entryText) {
    using namespace platform;
    Unlocked unlocked;
    const bool resolving = NeedsResolving(entryText);
    unlocked.Path = resolving ? GetFileFolder(entryText) + FindFileName(entryText) : entryText;
    if (const auto problem = PathLengthProblem(unlocked.Path)) {
        throw word::AutomationError(*problem);
    }
    if (!resolving) {
        // Read through any link, as from the resolved path. A writable document (most of a
        // batch) has nothing to change, so it is not resolved: that costs a look-up of every
        // folder on its path.
        const std::uint32_t seen = GetFileAttributes(unlocked.Path);
        if (seen == kInvalidAttributes) {
            throw word::AutomationError("文件未找到");
        }
        if ((seen & kAttrReadOnly) == 0) {
            return unlocked;
        }
    }
    // Resolved once: what is changed and given back is the file found now, never whatever a
    // link put in its place later leads to.
    unlocked.RealPath = RealPath(unlocked.Path);
    const std::uint32_t attributes = GetFileAttributes(unlocked.RealPath);
    if (resolving) {
        // Failures are passed over: an unreadable entry gives all bits, the write then fails.
        if ((attributes & kAttrReadOnly) != 0 &&
            SetFileAttributes(unlocked.RealPath, kAttrArchive)) {
            unlocked.Restore = attributes;
        }
        return unlocked;
    }
    if (attributes == kInvalidAttributes) {
        throw word::AutomationError("文件未找到");
    }
    if ((attributes & kAttrReadOnly) != 0) {
        if (!SetFileAttributes(unlocked.RealPath, kAttrNormal)) {
            throw word::AutomationError("路径/文件访问错误");
        }
        unlocked.Restore = attributes;
    }
    return unlocked;
}

// Gives a document that was read-only its attributes back, whether it was saved or not.
void Relock(const Unlocked& unlocked) {
    if (unlocked.Restore) {
        platform::SetFileAttributes(unlocked.RealPath, *unlocked.Restore);
    }
}

void CloseWithoutSaving(word::Document& document) {
    try {
        document.Close(false);
    } catch (...) {
        // The first failure is the one reported.
    }
}

}  // namespace

std::optional<std::string> ProcessEntry(const std::string& entryText, const JobSettings& settings,
                                        InstanceSource& instances) {
    std::unique_ptr<word::Document> document;
    Unlocked unlocked;
    try {
        unlocked = ResolveAndUnlock(entryText);
        if (const auto owner = OwnerFileBeside(unlocked.Path)) {
            Relock(unlocked);
            return "文档可能正在 Word 中打开（旁边有它的所有者文件 " + *owner + "），已跳过";
        }
        word::Application& application = instances.ForNextDocument();
        document = application.Documents()->Open(unlocked.Path, "");
        ApplyOperation(application, *document, settings);
        document->SetPassword("");
        document->Close(true);
        Relock(unlocked);
        return std::nullopt;
    } catch (...) {
        // Whatever one document throws fails that document only, and the run goes on.
        // A document that failed is not saved: its file stays exactly as it was.
        const std::string description = FailureDescription(std::current_exception());
        if (document) {
            CloseWithoutSaving(*document);
        }
        Relock(unlocked);
        return description;
    }
}

std::string FailureDescription(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const word::AutomationError& error) {
        return error.what();
    } catch (const std::bad_alloc&) {
        return "内存不足，无法处理该文档（文档过大，或同时处理的文档太多），文档未改动。";
    } catch (const std::exception& error) {
        return std::string("处理时发生内部错误（") + error.what() + "），文档未改动。";
    } catch (...) {  // not even a standard exception: still one line of the log
        return "处理时发生未知的内部错误，文档未改动。";
    }
}

namespace {

// Hands out the same instance for every document of a group.
class GroupInstance : public InstanceSource {
  public:
    explicit GroupInstance(word::Application& application) : application_(application) {}
    word::Application& ForNextDocument() override { return application_; }

  private:
    word::Application& application_;
};

}  // namespace

std::vector<std::optional<std::string>> ProcessEntries(std::span<const std::string> entryTexts,
                                                       const JobSettings& settings,
                                                       InstanceSource& instances) {
    std::vector<std::optional<std::string>> failures;
    if (entryTexts.empty()) {
        return failures;
    }
    word::Application* application = nullptr;
    try {
        application = &instances.ForNextDocument();
    } catch (const std::exception& failure) {
        failures.assign(entryTexts.size(), std::string(failure.what()));
        return failures;
    }
    auto* batch = dynamic_cast<word::DocumentBatch*>(application);
    GroupInstance group(*application);
    if (batch == nullptr || entryTexts.size() == 1) {
        for (const std::string& entry : entryTexts) {
            failures.push_back(ProcessEntry(entry, settings, group));
        }
        return failures;
    }
    batch->Prepare(std::vector<std::string>(entryTexts.begin(), entryTexts.end()));
    batch->HoldSaves();
    for (const std::string& entry : entryTexts) {
        failures.push_back(ProcessEntry(entry, settings, group));
    }
    // The entries that got as far as their save are those without a failure, in their order.
    std::vector<std::optional<std::string>> saves;
    try {
        saves = batch->FinishSaves();
    } catch (const std::exception& failure) {
        saves.assign(entryTexts.size(), std::string(failure.what()));
    }
    std::size_t next = 0;
    for (auto& failure : failures) {
        if (!failure) {
            failure = next < saves.size() ? saves[next] : std::string("文档未保存。");
            ++next;
        }
    }
    return failures;
}

}  // namespace inkveil
