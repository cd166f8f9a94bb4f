// The application object and the members that only take settings.
#include <algorithm>

#include "engine/builtin_engine.h"
#include "engine/package/package.h"
#include "engine/port/engine_state.h"
#include "platform/paths.h"

namespace inkveil::engine {
namespace {

// The engine checks nothing as the user types and never prompts, so these change nothing.
class EngineOptions : public word::Options {
  public:
    void SetCheckGrammarAsYouType(bool) override {}
    void SetCheckGrammarWithSpelling(bool) override {}
    void SetSaveNormalPrompt(bool) override {}
    void SetSuggestSpellingCorrections(bool) override {}
    void SetCheckSpellingAsYouType(bool) override {}
};

// A view keeps no state of its own: what it shows is recorded in the application's shared
// selection, where EngineSelection::HeaderFooter reads it.
class EngineView : public word::View {
  public:
    explicit EngineView(ApplicationPtr application) : application_(std::move(application)) {}
    void SetSeekView(int seekView) override {
        if (seekView != word::wdSeekCurrentPageHeader) {
            ThrowAutomation("内置引擎只支持切换到当前页的页眉（SeekView = 9）。");
        }
        SelectionState& selection = application_->Selection;
        // With nothing selected yet, the document opened last is taken, because Open appends to
        // the list: after opening A and then B, this picks B.
        if (!selection.Document) {
            if (application_->Documents.empty())
                ThrowAutomation("没有打开的文档。");
            selection = SelectionState::At(application_->Documents.back());
        }
        // If this lookup throws, the two lines below are not reached, so HeaderOnShow and the
        // selected shape stay as they were.
        selection.Header = AtPortEdge(
            [&] { return selection.Document->Document().FirstPageHeader(selection.Section); });
        selection.HeaderOnShow = true;
        // A shape selected earlier is let go; otherwise a later Selection Delete would still
        // remove it although the view has moved to the header.
        selection.Shape.reset();
    }

  private:
    ApplicationPtr application_;
};

class EngineWindow : public word::Window {
  public:
    explicit EngineWindow(ApplicationPtr application) : application_(std::move(application)) {}
    std::unique_ptr<word::View> View() override {
        return std::make_unique<EngineView>(application_);
    }

  private:
    ApplicationPtr application_;
};

// Owns the shared ApplicationState and passes it to the objects it hands out. They hold it by
// shared pointer, so it can outlive this object.
class EngineApplication : public word::Application {
  public:
    EngineApplication() : state_(std::make_shared<ApplicationState>()) {}
    // Destroying this object alone would not free the documents, as objects handed out may still
    // hold the state, so Quit empties it explicitly.
    ~EngineApplication() override { Quit(); }

    std::unique_ptr<word::Options> Options() override { return std::make_unique<EngineOptions>(); }
    // The generation of the format the engine writes: Word 2016 and later.
    std::string Version() override { return "16.0"; }
    std::string Path() override { return platform::ApplicationFolder(); }
    std::string StartupPath() override { return {}; }
    // Nothing is shown, no alert is ever raised and no macro ever runs.
    void SetScreenUpdating(bool) override {}
    void SetDisplayAlerts(int) override {}
    void SetAutomationSecurity(int) override {}
    std::unique_ptr<word::Documents> Documents() override { return MakeDocuments(state_); }
    std::unique_ptr<word::Window> ActiveWindow() override {
        // Windows are not kept per document; an open document is required at this moment, and the
        // window then refers to the application as a whole.
        if (state_->Documents.empty())
            ThrowAutomation("没有打开的文档，因此没有活动窗口。");
        return std::make_unique<EngineWindow>(state_);
    }
    std::unique_ptr<word::Selection> Selection() override { return MakeSelection(state_); }
    // Documents still open are closed without saving.
    void Quit() override {
        // The models go first: outside handles may still share a DocumentState, so clearing the
        // list alone could leave its model in memory. A second Quit finds an empty list and does
        // nothing more.
        for (const DocumentPtr& document : state_->Documents)
            document->Model.reset();
        state_->Documents.clear();
        state_->Selection = SelectionState{};
    }

  private:
    ApplicationPtr state_;
};

class EngineFactory : public word::ApplicationFactory {
  public:
    std::unique_ptr<word::Application> Create(const std::string& progId) override {
        if (progId != word::kWordProgId) {
            ThrowAutomation("内置引擎不提供“" + progId + "”，只提供“" + word::kWordProgId + "”。");
        }
        return std::make_unique<EngineApplication>();
    }
};

}  // namespace

std::unique_ptr<word::ApplicationFactory> MakeBuiltinEngineFactory() {
    return std::make_unique<EngineFactory>();
}

std::uint64_t MaxMemoryPerDocument() {
    return kMaxDocumentMemoryBytes;
}

}  // namespace inkveil::engine
