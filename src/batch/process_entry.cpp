#include <exception>
#include <new>
#include <string>

#include "batch/batch_run.h"
#include "platform/file_attributes.h"
#include "platform/paths.h"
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

// Resolves the entry to a path and removes a read-only attribute for good.
std::string ResolveAndUnlock(const std::string& entryText) {
    using namespace platform;
    if (NeedsResolving(entryText)) {
        const std::string path = GetFileFolder(entryText) + FindFileName(entryText);
        // Failures are passed over: an unreadable entry gives all bits, the write then fails.
        if ((GetFileAttributes(path) & kAttrReadOnly) != 0) {
            SetFileAttributes(path, kAttrArchive);
        }
        return path;
    }
    const std::uint32_t attributes = GetFileAttributes(entryText);
    if (attributes == kInvalidAttributes) {
        throw word::AutomationError("文件未找到");
    }
    if ((attributes & kAttrReadOnly) != 0 && !SetFileAttributes(entryText, kAttrNormal)) {
        throw word::AutomationError("路径/文件访问错误");
    }
    return entryText;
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
    try {
        const std::string path = ResolveAndUnlock(entryText);
        word::Application& application = instances.ForNextDocument();
        document = application.Documents()->Open(path, "");
        ApplyOperation(application, *document, settings);
        document->SetPassword("");
        document->Close(true);
        return std::nullopt;
    } catch (...) {
        // A document that failed is not saved: its file stays exactly as it was.
        const std::string description = FailureDescription(std::current_exception());
        if (document) {
            CloseWithoutSaving(*document);
        }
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
    } catch (...) {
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
