#include "cli/command_line.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>

#include "batch/batch_run.h"
#include "batch/parallel_run.h"
#include "batch/processing_log.h"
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
#include "platform/memory.h"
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
    return platform::ApplicationFolder() + platform::kPathSeparator + kDefaultLogFileName;
}

std::string GiB(std::uint64_t bytes) {
    const auto tenths = (bytes * 10 + (1ull << 29)) >> 30;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GiB";
}

// As many workers as asked (or as the machine has cores), but no more than the machine's
// memory holds when each document takes the most the engine lets it; a run that must do with
// fewer says so.
unsigned WorkerCount(const CliOptions& options, std::ostream& errors) {
    if (!AllowsParallelInstances(options.Engine)) {
        return 1;
    }
    const unsigned wanted =
        options.Jobs > 0 ? options.Jobs : std::max(1u, std::thread::hardware_concurrency());
    const auto perDocument = MemoryPerDocument(options.Engine);
    const auto physical = platform::PhysicalMemoryBytes();
    if (!perDocument || !physical)
        return wanted;
    const unsigned fitting = WorkersWithinMemory(wanted, *perDocument, *physical);
    if (fitting < wanted && !options.Quiet) {
        errors << "inkveil: 本机内存 " << GiB(*physical) << "，每个文档最多可能占用 "
               << GiB(*perDocument) << "，同时处理 " << wanted
               << " 个文档可能耗尽内存，改为同时处理 " << fitting << " 个\n";
    }
    return fitting;
}

// The threads that look at the documents before the run (their kind, their engine): as many as
// the run has workers at most.
unsigned LookupThreads(const CliOptions& options) {
    return options.Jobs > 0 ? options.Jobs : std::max(1u, std::thread::hardware_concurrency());
}

// A thread looks at no fewer documents than this: fewer take less time than its start.
constexpr std::size_t kLeastLookedUpPerThread = 128;

void ListDryRun(const std::vector<std::string>& entries,
                const std::optional<std::vector<OutputTarget>>& targets,
                const std::vector<DocumentEngine>& engineOf, const Engines& engines,
                std::ostream& out) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out << entries[i];
        if (targets) {
            std::string target = (*targets)[i].Path;
            // Where the .docx written beside the copy will be.
            if (engines.ToDocx && engineOf[i] == DocumentEngine::LibreOffice) {
                target = Utf8FromPath(PathFromUtf8(target).replace_extension(".docx"));
            }
            out << '\t' << target;
        }
        out << '\t' << EngineLabel(engineOf[i], engines) << '\n';
    }
}

// LibreOffice starts in seconds and then converts a document in a fraction of one: each thread
// converts its share of the legacy documents in groups, each group in one run each way. A
// group is small enough that a run shows progress and a problem costs little.
constexpr std::size_t kMostInGroup = 24;

// The lanes' order in the units.
enum LaneIndex : std::size_t { kBuiltinLane, kWordLane, kLibreOfficeLane, kNoEngineLane };

std::vector<WorkUnit> MakeUnits(const std::vector<DocumentEngine>& engineOf, unsigned workers) {
    std::vector<std::size_t> legacy;
    std::vector<WorkUnit> units;
    std::vector<WorkUnit> others;
    for (std::size_t i = 0; i < engineOf.size(); ++i) {
        switch (engineOf[i]) {
            case DocumentEngine::LibreOffice:
                legacy.push_back(i);
                break;
            case DocumentEngine::Builtin:
                others.push_back({{i}, kBuiltinLane});
                break;
            case DocumentEngine::Word:
                others.push_back({{i}, kWordLane});
                break;
            case DocumentEngine::None:
                others.push_back({{i}, kNoEngineLane});
                break;
        }
    }
    // The groups first: they take longest, and the quick documents fill the threads meanwhile.
    const std::size_t group = std::clamp<std::size_t>(
        (legacy.size() + workers - 1) / std::max(workers, 1u), 1, kMostInGroup);
    for (std::size_t first = 0; first < legacy.size(); first += group) {
        WorkUnit unit{{}, kLibreOfficeLane};
        for (std::size_t i = first; i < std::min(first + group, legacy.size()); ++i) {
            unit.Entries.push_back(legacy[i]);
        }
        units.push_back(std::move(unit));
    }
    units.insert(units.end(), others.begin(), others.end());
    return units;
}

// The work on a unit: in place, or on the copies under the output folder.
UnitWork MakeUnitWork(const std::vector<std::string>& entries,
                      const std::optional<std::vector<OutputTarget>>& targets,
                      const JobSettings& settings, const Engines& engines) {
    return [&entries, &targets, &settings, &engines](
               const WorkUnit& unit,
               InstanceSource& instances) -> std::vector<std::optional<std::string>> {
        std::vector<std::optional<std::string>> failures(unit.Entries.size());
        if (unit.Lane == kNoEngineLane) {
            failures.assign(unit.Entries.size(), NoEngineMessage(engines));
            return failures;
        }
        if (!targets) {
            std::vector<std::string> paths;
            for (const std::size_t index : unit.Entries) {
                paths.push_back(entries[index]);
            }
            return ProcessEntries(paths, settings, instances);
        }
        std::vector<std::string> paths;
        std::vector<std::size_t> copied;
        for (std::size_t k = 0; k < unit.Entries.size(); ++k) {
            const std::size_t index = unit.Entries[k];
            if (auto failure = CopyToTarget(entries[index], (*targets)[index])) {
                failures[k] = std::move(failure);
            } else {
                paths.push_back((*targets)[index].Path);
                copied.push_back(k);
            }
        }
        const auto results = ProcessEntries(paths, settings, instances);
        for (std::size_t c = 0; c < copied.size(); ++c) {
            const std::size_t k = copied[c];
            const OutputTarget& target = (*targets)[unit.Entries[k]];
            failures[k] = results[c];
            // Either it failed, or its result is the .docx written beside the copy.
            if (failures[k] || (engines.ToDocx && unit.Lane == kLibreOfficeLane)) {
                DiscardCopy(target);
            }
        }
        return failures;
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

    auto made = MakeEngines(options);
    if (const auto* unavailable = std::get_if<EngineUnavailable>(&made)) {
        return Refuse(errors, unavailable->Message);
    }
    Engines& engines = std::get<Engines>(made);

    const unsigned lookupThreads = LookupThreads(options);
    // Where a document's engine depends on its kind, each file named is looked at for its first
    // bytes in the same look-up as for its kind (file or folder).
    const std::string_view firstBytes =
        EngineDependsOnKind(engines) ? kCompoundFileSignature : std::string_view();
    auto collected = CollectDocuments(options.Paths, options.Recursive, options.OutputDir,
                                      lookupThreads, firstBytes);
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
    // A log that cannot be written would lose every failure of the run without a word.
    if (options.LogPath && !options.DryRun) {
        if (const auto problem = LogPathProblem(*options.LogPath)) {
            return Refuse(errors, "无法写入日志文件 " + EscapeControlCharacters(*options.LogPath) +
                                      "：" + *problem);
        }
    }
    if (settings->Operation == Operation::AddPictureWatermark) {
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
    // Each document's first bytes tell its engine. Those of the files named were read with their
    // kind; those found in folders are read here, in a long list on several threads.
    std::vector<DocumentEngine> engineOf(entries.size(), DocumentEngine::Builtin);
    std::vector<std::size_t> unread;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::optional<bool> legacy =
            i < documents.StartsWith.size() ? documents.StartsWith[i] : std::nullopt;
        if (legacy.has_value() || !EngineDependsOnKind(engines)) {
            engineOf[i] = EngineForKind(legacy.value_or(false), engines);
        } else {
            unread.push_back(i);
        }
    }
    ForEachIndex(unread.size(), lookupThreads, kLeastLookedUpPerThread, [&](std::size_t k) {
        engineOf[unread[k]] = EngineForDocument(entries[unread[k]], engines);
    });
    if (options.DryRun) {
        ListDryRun(entries, targets, engineOf, engines, out);
        return kExitSuccess;
    }

    // A word processor asked for by name that cannot be started is reported before anything
    // is touched.
    if (options.Engine == EngineChoice::Word) {
        auto primed = WithFirstInstance(std::move(engines.Word));
        if (const auto* unavailable = std::get_if<EngineUnavailable>(&primed)) {
            return Refuse(errors, unavailable->Message);
        }
        engines.Word = std::move(std::get<std::unique_ptr<word::ApplicationFactory>>(primed));
    }
    const unsigned workers = WorkerCount(options, errors);
    const std::vector<WorkUnit> units = MakeUnits(engineOf, workers);
    const std::vector<Lane> lanes{{engines.Builtin.get(), false},
                                  {engines.Word.get(), true},
                                  {engines.LibreOffice.get(), false},
                                  {nullptr, false}};
    RunReport report(entries, errors, errorsOnTerminal && !options.Quiet, options.LogPath);
    const InterruptRequests interrupts;
    const std::size_t taken = RunUnits(units, entries.size(), workers, lanes,
                                       MakeUnitWork(entries, targets, *settings, engines), report,
                                       interrupts.Requested());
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
