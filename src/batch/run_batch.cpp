/*
 * Runs a whole batch on the calling thread, one document after another, from the checks to the
 * closing messages. RunBatch first gets the settings and a source of word processor instances, and
 * only then disables the controls, so that an early return leaves the view usable. Each failure
 * comes back from ProcessEntry as a text and goes to the log, and the loop moves on.
 */
#include <string>

#include "batch/batch_run.h"
#include "batch/instances.h"
#include "platform/document_file.h"

namespace inkveil {

namespace {

constexpr const char* kFinished = kFinishedText;
constexpr const char* kOfferLog = kOfferLogText;
constexpr const char* kNoInstance = kNoInstanceText;

}  // namespace

std::string ProgressCaption(std::size_t number) {
    return "正在处理第" + std::to_string(number) + "个文件";
}

// The failed documents are part of taken, so failed must not exceed it, or the unsigned
// subtraction wraps. With total 10, taken 7 and failed 2 the message reports a stop, 5 successes,
// 2 failures and 3 left over.
std::string RunEndMessage(std::size_t total, std::size_t taken, std::size_t failed) {
    std::string message = taken < total ? "已停止！" : kFinished;
    message +=
        "\n成功 " + std::to_string(taken - failed) + " 个，失败 " + std::to_string(failed) + " 个";
    if (taken < total) {
        message += "，其余 " + std::to_string(total - taken) + " 个未处理";
    }
    return message;
}

void RunBatch(const JobRequest& request, std::span<const std::string> entries, BatchView& view,
              word::ApplicationFactory& factory, const BatchOptions& options,
              const ProcessingLog& log) {
    const auto settings = CheckJob(request, entries.size(), view);
    if (!settings) {
        return;
    }
    platform::ForgetCleanedFolders();  // every run looks anew for temporary files left behind

    // Declared before instances so that it is destroyed after it, also when an exception leaves
    // this function.
    std::unique_ptr<word::Application> sharedApplication;
    if (!options.InstancePerDocument) {
        try {
            sharedApplication = ConfigureInstance(factory);
        } catch (const std::exception& failure) {
            view.ShowMessage(kNoInstance + std::string(failure.what()));
            return;
        }
    }
    std::unique_ptr<InstanceSource> instances;
    if (sharedApplication) {
        instances = std::make_unique<SharedInstance>(*sharedApplication);
    } else {
        instances = std::make_unique<InstancePerDocument>(factory);
    }

    view.SetEnabled(ViewControl::CmdDo, false);
    view.SetEnabled(ViewControl::CmbScale, false);
    view.SetEnabled(ViewControl::txtLog, false);
    view.SetWaitCursor(true);

    bool errorsLogged = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        view.ShowProgress(ProgressCaption(i + 1));
        if (const auto failure = ProcessEntry(entries[i], *settings, *instances)) {
            log.WriteLog(settings->LogPath, entries[i], *failure);
            errorsLogged = true;
        }
    }

    view.SetWaitCursor(false);
    view.SetEnabled(ViewControl::CmdDo, true);
    view.SetEnabled(ViewControl::CmbScale, true);
    view.ShowMessage(kFinished);
    view.ShowProgress(kFinished);
    // The question is asked only if at least one document failed; txtLog stays disabled until it
    // is answered.
    if (errorsLogged && view.AskQuestion(kOfferLog)) {
        view.OpenLog(settings->LogPath);
    }
    view.SetEnabled(ViewControl::txtLog, true);

    instances.reset();  // an instance per document quits its last one here
    QuitQuietly(sharedApplication);
}

}  // namespace inkveil
