// The word processors behind a run, and which of them each document gets: the built-in engine
// for .docx, and for legacy .doc documents Word or WPS through automation where installed, else
// LibreOffice converting them for the built-in engine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/cli_options.h"
#include "watermark/word.h"

namespace inkveil::cli {

struct EngineUnavailable {
    std::string Message;
};

inline constexpr const char* kDocNeedsWordProcessor =
    "处理 .doc 文档需要安装 Microsoft Word、WPS 或 LibreOffice";
inline constexpr const char* kDocxFromDocNeedsLibreOffice =
    "将 .doc 另存为 .docx 需要安装 LibreOffice";

enum class DocumentEngine { Builtin, Word, LibreOffice, None };

// The engines a run may use; a factory is missing where that engine is not to be had.
struct Engines {
    EngineChoice Choice = EngineChoice::Auto;
    bool ToDocx = false;
    std::unique_ptr<word::ApplicationFactory> Builtin;
    std::unique_ptr<word::ApplicationFactory> Word;
    std::unique_ptr<word::ApplicationFactory> LibreOffice;
    bool WordInstalled = false;  // for the automatic choice
    std::string Soffice;         // LibreOffice's program, when found
};

// Sets up what the options ask for. An engine named by the options that is not there, or a
// LibreOffice program named that does not exist, refuses the run.
std::variant<Engines, EngineUnavailable> MakeEngines(const CliOptions& options);

// The first bytes of a legacy Word 97-2003 document (an OLE compound file).
inline constexpr std::string_view kCompoundFileSignature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

// Whether the file is a legacy Word 97-2003 document (an OLE compound file) rather than a
// .docx package, whatever its name says.
bool IsLegacyDocument(const std::string& path);

// Whether a document's engine depends on whether it is a legacy one.
bool EngineDependsOnKind(const Engines& engines);

DocumentEngine EngineForDocument(const std::string& path, const Engines& engines);

// The engine of a document known to be, or not to be, a legacy one.
DocumentEngine EngineForKind(bool legacy, const Engines& engines);

// What --dry-run shows for a document's engine; for none, why.
std::string EngineLabel(DocumentEngine engine, const Engines& engines);

// Why a document that gets no engine is not processed.
std::string NoEngineMessage(const Engines& engines);

// Makes the run's first instance at once, so that a word processor that cannot be started is
// reported before any document is touched; that instance then serves the first worker.
std::variant<std::unique_ptr<word::ApplicationFactory>, EngineUnavailable> WithFirstInstance(
    std::unique_ptr<word::ApplicationFactory> factory);

// Whether the engine lets several instances work at once, one per thread.
bool AllowsParallelInstances(EngineChoice choice);

// The most memory one document takes in the engine; nothing when the engine does not say
// (a word processor works in its own process).
std::optional<std::uint64_t> MemoryPerDocument(EngineChoice choice);

}  // namespace inkveil::cli
