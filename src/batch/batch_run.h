// One run over the document list: the checks, the word-processor instance, the loop over the
// entries and the end of the run.
#pragma once

#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch/batch_view.h"
#include "batch/processing_log.h"
#include "watermark/job_settings.h"
#include "watermark/word.h"

namespace inkveil {

// The controls' contents when the start button is pressed. The sizes to delete are still
// texts here; the checks convert them into settings.DeleteWidthCm / DeleteHeightCm.
struct JobRequest {
    JobSettings settings;
    std::string ScaleText;  // text of the chosen scale entry
    std::string DeleteWidthText;
    std::string DeleteHeightText;
};

// The checks made before a run, in their order. A failed check has shown its message and done
// its follow-up through the view, and gives nothing; otherwise the settings of the run.
std::optional<JobSettings> CheckJob(const JobRequest& request, std::size_t entryCount,
                                    BatchView& view);

// Creates an instance and switches off alerts, macros, screen updating and the background
// checks.
std::unique_ptr<word::Application> ConfigureInstance(word::ApplicationFactory& factory);

// Gives the instance that serves the next document.
class InstanceSource {
  public:
    virtual ~InstanceSource() = default;
    virtual word::Application& ForNextDocument() = 0;
};

// The work on one entry: resolve the path and unlock the file, take the instance, open the
// document, apply the operation, clear its password and close it with saving. When a step
// fails, a document that was opened is closed without saving, so its file stays as it was, and
// the description of that first failure is returned.
std::optional<std::string> ProcessEntry(const std::string& entryText, const JobSettings& settings,
                                        InstanceSource& instances);

// The work on a group of entries, all with the instance of the first. When that instance offers
// word::DocumentBatch, the group is made ready in one go and its saves are finished in one go;
// otherwise, or for a single entry, it is ProcessEntry for each. For each entry, in order:
// nothing, or the description of its failure.
std::vector<std::optional<std::string>> ProcessEntries(std::span<const std::string> entryTexts,
                                                       const JobSettings& settings,
                                                       InstanceSource& instances);

inline constexpr const char* kFinishedText = "处理完毕！";
inline constexpr const char* kOfferLogText =
    "日志文件记录了处理过程中发生的异常，\r\n是否查看日志文件？";
inline constexpr const char* kNoInstanceText = "无法启动文字处理程序：";

// "正在处理第N个文件", N counted from 1.
std::string ProgressCaption(std::size_t number);

// The message at the end of a run: "处理完毕！" with the counts, and for a run that was stopped
// how many entries were left untouched. taken entries were worked on, failed of them failed.
std::string RunEndMessage(std::size_t total, std::size_t taken, std::size_t failed);

// The description a failure is logged with: an automation error's own text, a Chinese one for
// everything else (memory exhaustion, an internal fault), never a bare English word.
std::string FailureDescription(std::exception_ptr failure);

struct BatchOptions {
    bool InstancePerDocument = false;  // a fresh instance for every document
};

// The whole run as the start button does it.
void RunBatch(const JobRequest& request, std::span<const std::string> entries, BatchView& view,
              word::ApplicationFactory& factory, const BatchOptions& options,
              const ProcessingLog& log);

}  // namespace inkveil
