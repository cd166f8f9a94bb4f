#include "cli/command_line.h"

#include <filesystem>
#include <optional>
#include <thread>

#include "batch/batch_run.h"
#include "batch/parallel_run.h"
#include "cli/cli_options.h"
#include "cli/console_view.h"
#include "cli/document_collection.h"
#include "cli/engine_choice.h"
#include "cli/interrupt_requests.h"
#include "cli/job_request_mapping.h"
#include "cli/output_mirror.h"
#include "cli/run_report.h"
#include "cli/utf8_path.h"
#include "inkveil/version.h"
#include "platform/paths.h"

namespace inkveil::cli {
namespace {

int Refuse(std::ostream& errors, const std::string& message) {
    errors << "inkveil: " << message << '\n';
    return kExitUsage;
}

// The checks need a log path even when no log is kept: the window's default one, never written.
std::string LogPathForChecks(const CliOptions& options) {
    if (options.LogPath) {
        return *options.LogPath;
    }
    return platform::ApplicationFolder() + platform::kPathSeparator + "Inkveil.log";
}

unsigned WorkerCount(const CliOptions& options) {
    if (!AllowsParallelInstances(options.Engine)) {
        return 1;
    }
    if (options.Jobs > 0) {
        return options.Jobs;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

void ListDryRun(const std::vector<std::string>& entries,
                const std::optional<std::vector<OutputTarget>>& targets, std::ostream& out) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out << entries[i];
        if (targets) {
            out << '\t' << (*targets)[i].Path;
        }
        out << '\n';
    }
}

// The work on one entry: in place, or on its copy under the output folder.
EntryWork MakeEntryWork(const std::vector<std::string>& entries,
                        const std::optional<std::vector<OutputTarget>>& targets,
                        const JobSettings& settings) {
    return [&entries, &targets, &settings](
               std::size_t index, InstanceSource& instances) -> std::optional<std::string> {
        if (!targets) {
            return ProcessEntry(entries[index], settings, instances);
        }
        const OutputTarget& target = (*targets)[index];
        if (auto failure = CopyToTarget(entries[index], target)) {
            return failure;
        }
        auto failure = ProcessEntry(target.Path, settings, instances);
        if (failure) {
            DiscardCopy(target);
        }
        return failure;
    };
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& errors,
                   bool errorsOnTerminal) {
    const ParseResult parsed = ParseCommandLine(args);
    if (std::holds_alternative<ShowHelp>(parsed)) {
        out << HelpText();
        return kExitSuccess;
    }
    if (std::holds_alternative<ShowVersion>(parsed)) {
        out << "inkveil " << kVersion << '\n';
        return kExitSuccess;
    }
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        return Refuse(errors, usage->Message + "\n运行 inkveil --help 查看用法。");
    }
    const CliOptions& options = std::get<CliOptions>(parsed);

    auto engine = MakeEngineFactory(options.Engine);
    if (const auto* unavailable = std::get_if<EngineUnavailable>(&engine)) {
        return Refuse(errors, unavailable->Message);
    }

    auto collected = CollectDocuments(options.Paths, options.Recursive, options.OutputDir);
    if (const auto* missing = std::get_if<MissingPath>(&collected)) {
        return Refuse(errors, "找不到文件或文件夹：" + missing->Path);
    }
    const auto& documents = std::get<CollectedDocuments>(collected);
    const std::vector<std::string>& entries = documents.List.Entries();

    ConsoleView view(errors);
    auto settings =
        CheckJob(MakeJobRequest(options, LogPathForChecks(options)), entries.size(), view);
    if (!settings) {
        return kExitUsage;
    }
    if (settings->Operation == Operation::PictureWatermark) {
        settings->PicturePath = AbsolutePathText(settings->PicturePath);
        std::error_code error;
        if (!std::filesystem::is_regular_file(PathFromUtf8(settings->PicturePath), error)) {
            return Refuse(errors, "找不到图片文件：" + settings->PicturePath);
        }
    }

    std::optional<std::vector<OutputTarget>> targets;
    if (options.OutputDir) {
        targets = MirrorTargets(entries, documents.Roots, *options.OutputDir);
    }
    if (options.DryRun) {
        ListDryRun(entries, targets, out);
        return kExitSuccess;
    }

    auto primed =
        WithFirstInstance(std::move(std::get<std::unique_ptr<word::ApplicationFactory>>(engine)));
    if (const auto* unavailable = std::get_if<EngineUnavailable>(&primed)) {
        return Refuse(errors, unavailable->Message);
    }
    auto& factory = *std::get<std::unique_ptr<word::ApplicationFactory>>(primed);
    RunReport report(entries, errors, errorsOnTerminal && !options.Quiet, options.LogPath);
    const InterruptRequests interrupts;
    const std::size_t taken =
        RunEntries(entries.size(), WorkerCount(options), factory,
                   MakeEntryWork(entries, targets, *settings), report, interrupts.Requested());
    report.Finish();
    if (!options.Quiet) {
        out << SummaryLine(taken, report.Failures(), report.ElapsedSeconds()) << '\n';
    }
    if (taken < entries.size()) {
        errors << "inkveil: 已中断，其余 " << entries.size() - taken << " 个文档未处理\n";
        return kExitInterrupted;
    }
    return report.Failures() > 0 ? kExitSomeFailed : kExitSuccess;
}

}  // namespace inkveil::cli
