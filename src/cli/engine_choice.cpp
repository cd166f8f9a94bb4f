/*
 * Settles which engine factories a run holds and then which of them a given document gets.
 * MakeEngines fills an Engines value from the options, or returns the message that refuses the
 * run. The selection functions only read that value, so their answers rest on the factories set
 * there. EngineForKind holds the rule itself; EngineForDocument first looks at the file's opening
 * bytes when the answer hangs on them. WithFirstInstance wraps a factory so that its first
 * instance exists before work starts.
 */
#include "cli/engine_choice.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "batch/instances.h"
#include "cli/utf8_path.h"
#include "platform/office_install.h"
#include "platform/paths.h"
#include "platform/program_run.h"
#include "platform/registry.h"

#ifdef INKVEIL_HAVE_BUILTIN_ENGINE
#include "engine/builtin_engine.h"
#endif
#ifdef INKVEIL_HAVE_LIBREOFFICE_ROUTE
#include "libreoffice/doc_route.h"
#endif
#ifdef INKVEIL_HAVE_WORD_COM
#include "winword/word_com.h"
#endif

namespace inkveil::cli {

namespace {

constexpr const char* kNoWordAutomation =
    "此系统上无法使用 Word 自动化（--engine word 只能在安装了 Microsoft Word 的 Windows "
    "上使用），请改用 --engine builtin";

// The primed factory together with the factory it draws on.
class OwningPrimedFactory : public word::ApplicationFactory {
  public:
    // The parameter is already empty when primed_ is built, so primed_ has to refer to *factory_;
    // this works because factory_ is declared, and so initialised, first.
    explicit OwningPrimedFactory(std::unique_ptr<word::ApplicationFactory> factory)
        : factory_(std::move(factory)), primed_(*factory_) {}

    std::unique_ptr<word::Application> Create(const std::string& progId) override {
        return primed_.Create(progId);
    }

  private:
    std::unique_ptr<word::ApplicationFactory> factory_;
    PrimedFactory primed_;  // after factory_, so that it is gone first
};

// LibreOffice's program: named by --soffice, else by INKVEIL_SOFFICE (empty: none is to be
// used), else found on PATH or in its usual install folders. Nothing found is an empty text.
std::variant<std::string, EngineUnavailable> LocateSoffice(const CliOptions& options) {
    std::optional<std::string> named = options.Soffice;
    if (!named) {
        if (const char* setting = std::getenv("INKVEIL_SOFFICE")) {
            // A variable that is set but empty ends the search before PATH is tried. Under
            // --engine libreoffice, MakeEngines turns the resulting empty text into a refusal.
            if (*setting == '\0') {
                return std::string();
            }
            named = setting;
        }
    }
    // A named program that cannot be run is an error, with no fall back to the search, so a
    // mistyped --soffice does not silently pick another installation.
    if (named) {
        const std::string path = AbsolutePathText(*named);
        if (!platform::IsExecutableFile(path)) {
            return EngineUnavailable{"找不到 LibreOffice 程序：" + *named};
        }
        return path;
    }
    return platform::FindLibreOffice();
}

#ifdef INKVEIL_HAVE_WORD_COM
// Word or WPS registers the automation class "Word.Application" for every user.
bool WordRegistered() {
    return platform::AutomationClassRegistered(word::kWordProgId);
}
#endif

}  // namespace

std::variant<Engines, EngineUnavailable> MakeEngines(const CliOptions& options) {
    Engines engines;
    engines.Choice = options.Engine;
    engines.ToDocx = options.ToDocx;
#ifdef INKVEIL_HAVE_BUILTIN_ENGINE
    engines.Builtin = engine::MakeBuiltinEngineFactory();
#endif
    // Handled before the check for the built-in engine, so that --engine word also works in a
    // build without it.
    if (options.Engine == EngineChoice::Word) {
        if (options.ToDocx) {
            return EngineUnavailable{
                "--to-docx 不能与 --engine word 同用：另存为 .docx 由 LibreOffice 完成"};
        }
#ifdef INKVEIL_HAVE_WORD_COM
        engines.Word = winword::MakeWordComFactory();
        // Set without asking the registry: Word was named outright, and EngineForKind returns it
        // on the choice alone.
        engines.WordInstalled = true;
        return engines;
#else
        return EngineUnavailable{kNoWordAutomation};
#endif
    }
    if (!engines.Builtin) {
        return EngineUnavailable{"此版本不含内置引擎，请使用 --engine word"};
    }
    // Returns before LibreOffice is looked for, so a wrong --soffice or INKVEIL_SOFFICE does not
    // stop a purely built-in run.
    if (options.Engine == EngineChoice::Builtin) {
        return engines;
    }
#ifdef INKVEIL_HAVE_WORD_COM
    // With --to-docx Word stays unset, which lets EngineForKind pass on to LibreOffice for legacy
    // documents.
    if (options.Engine == EngineChoice::Auto && !options.ToDocx && WordRegistered()) {
        engines.Word = winword::MakeWordComFactory();
        engines.WordInstalled = true;
    }
#endif
    // Reached even when Word was found above. Under the automatic choice an empty result is no
    // failure: .docx documents still have the built-in engine, and a legacy one without Word gets
    // None.
    auto soffice = LocateSoffice(options);
    if (auto* unavailable = std::get_if<EngineUnavailable>(&soffice)) {
        return std::move(*unavailable);
    }
    engines.Soffice = std::get<std::string>(soffice);
    if (engines.Soffice.empty() && options.Engine == EngineChoice::LibreOffice) {
        return EngineUnavailable{
            "找不到 LibreOffice（soffice），无法使用 --engine libreoffice；可用 --soffice "
            "指定其位置"};
    }
#ifdef INKVEIL_HAVE_LIBREOFFICE_ROUTE
    if (!engines.Soffice.empty()) {
        engines.LibreOffice = libreoffice::MakeDocRouteFactory({engines.Soffice, options.ToDocx});
    }
#endif
    return engines;
}

bool IsLegacyDocument(const std::string& path) {
    return platform::FileStartsWith(path, kCompoundFileSignature);
}

// False for the two choices that fix one engine for the whole run; EngineForDocument then need not
// open the file.
bool EngineDependsOnKind(const Engines& engines) {
    return engines.Choice != EngineChoice::Word && engines.Choice != EngineChoice::Builtin;
}

DocumentEngine EngineForDocument(const std::string& path, const Engines& engines) {
    if (!EngineDependsOnKind(engines)) {
        // The false is only a filler: for these choices EngineForKind gives the same engine for
        // either kind.
        return EngineForKind(false, engines);
    }
    return EngineForKind(IsLegacyDocument(path), engines);
}

// The order of the tests is the order of preference. Under Auto, a .docx gets Builtin at the
// second test; a legacy document gets Word if its factory is set, else LibreOffice, else None.
// Under the LibreOffice choice MakeEngines leaves Word unset, so the Word test fails and
// LibreOffice follows.
DocumentEngine EngineForKind(bool legacy, const Engines& engines) {
    if (engines.Choice == EngineChoice::Word) {
        return DocumentEngine::Word;
    }
    if (engines.Choice == EngineChoice::Builtin || !legacy) {
        return DocumentEngine::Builtin;
    }
    if (engines.Word && engines.WordInstalled) {
        return DocumentEngine::Word;
    }
    if (engines.LibreOffice) {
        return DocumentEngine::LibreOffice;
    }
    return DocumentEngine::None;
}

std::string EngineLabel(DocumentEngine engine, const Engines& engines) {
    switch (engine) {
        case DocumentEngine::Builtin:
            return "内置引擎";
        case DocumentEngine::Word:
            return "Word";
        case DocumentEngine::LibreOffice:
            return engines.ToDocx ? "LibreOffice（另存为 .docx）" : "LibreOffice";
        case DocumentEngine::None:
            break;
    }
    return NoEngineMessage(engines);
}

std::string NoEngineMessage(const Engines& engines) {
    return engines.ToDocx ? kDocxFromDocNeedsLibreOffice : kDocNeedsWordProcessor;
}

std::variant<std::unique_ptr<word::ApplicationFactory>, EngineUnavailable> WithFirstInstance(
    std::unique_ptr<word::ApplicationFactory> factory) {
    // Ownership has passed to the wrapper, so after a failure the factory is gone and the caller
    // holds only the message.
    try {
        return std::make_unique<OwningPrimedFactory>(std::move(factory));
    } catch (const std::exception& failure) {
        return EngineUnavailable{"无法启动文字处理程序：" + std::string(failure.what())};
    }
}

bool AllowsParallelInstances(EngineChoice choice) {
    return choice != EngineChoice::Word;
}

// Goes by the run's choice, not by the single document: under Auto the built-in engine's figure
// also stands for documents that Word or LibreOffice will take.
std::optional<std::uint64_t> MemoryPerDocument(EngineChoice choice) {
#ifdef INKVEIL_HAVE_BUILTIN_ENGINE
    if (choice != EngineChoice::Word)
        return engine::MaxMemoryPerDocument();
#else
    (void)choice;
#endif
    return std::nullopt;
}

}  // namespace inkveil::cli
