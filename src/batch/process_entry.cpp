#include <exception>
#include <new>
#include <string>

#include "batch/batch_run.h"
#include "platform/file_attributes.h"
#include "platform/paths.h"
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

}  // namespace inkveil
