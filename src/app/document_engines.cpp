/*
 * Presents two engines as one application: a built-in one for ordinary documents and a word
 * processor for legacy ones. Opening a document picks the engine and makes it the active one,
 * which later window and selection requests go to. The word processor is created at its first use,
 * so settings go to the built-in engine at once and are also recorded, then replayed on the word
 * processor when it appears.
 */
#include "app/document_engines.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "app/dialog_provider.h"

namespace inkveil::app {
namespace {

// What the run sets on an instance, kept for the word processor's instance made later.
struct Settings {
    // An empty optional means the run never set the value, which differs from false or 0: only
    // values that were set are replayed, and the rest keep the word processor's own defaults.
    std::optional<bool> GrammarAsYouType, GrammarWithSpelling, SaveNormalPrompt, SuggestSpelling,
        SpellingAsYouType, ScreenUpdating;
    std::optional<int> DisplayAlerts, AutomationSecurity;
};

// Passes each option to the engines present and records it in the application's Settings. It
// refers to those Settings, so it must not outlive the RoutingApplication that made it.
class RecordingOptions : public word::Options {
  public:
    RecordingOptions(std::unique_ptr<word::Options> builtin, Settings& settings,
                     std::unique_ptr<word::Options> wordProcessor)
        : builtin_(std::move(builtin)),
          wordProcessor_(std::move(wordProcessor)),
          settings_(settings) {}

    void SetCheckGrammarAsYouType(bool on) override {
        Apply(&word::Options::SetCheckGrammarAsYouType, settings_.GrammarAsYouType, on);
    }
    void SetCheckGrammarWithSpelling(bool on) override {
        Apply(&word::Options::SetCheckGrammarWithSpelling, settings_.GrammarWithSpelling, on);
    }
    void SetSaveNormalPrompt(bool on) override {
        Apply(&word::Options::SetSaveNormalPrompt, settings_.SaveNormalPrompt, on);
    }
    void SetSuggestSpellingCorrections(bool on) override {
        Apply(&word::Options::SetSuggestSpellingCorrections, settings_.SuggestSpelling, on);
    }
    void SetCheckSpellingAsYouType(bool on) override {
        Apply(&word::Options::SetCheckSpellingAsYouType, settings_.SpellingAsYouType, on);
    }

  private:
    // Takes the setter as a member pointer so that all five options share the same steps. The
    // value is recorded before the calls. With on = false and no word processor yet, kept becomes
    // false, the built-in engine is set, and Replay passes false on later.
    void Apply(void (word::Options::*set)(bool), std::optional<bool>& kept, bool on) {
        kept = on;
        (builtin_.get()->*set)(on);
        if (wordProcessor_)
            (wordProcessor_.get()->*set)(on);
    }

    std::unique_ptr<word::Options> builtin_;
    // Null when no word processor existed as this object was made. One started afterwards is not
    // reached through this object, only through Replay.
    std::unique_ptr<word::Options> wordProcessor_;
    Settings& settings_;
};

// Declared ahead because the two classes refer to each other; RoutingDocuments::Open is defined
// further down, where RoutingApplication is complete.
class RoutingApplication;

class RoutingDocuments : public word::Documents {
  public:
    explicit RoutingDocuments(RoutingApplication& application) : application_(application) {}
    std::unique_ptr<word::Document> Open(const std::string& fileName,
                                         const std::string& passwordDocument) override;

  private:
    RoutingApplication& application_;
};

// The application the run sees. It owns both engines and the recorded settings, and its
// activeIsWordProcessor_ flag tells which engine opened the latest document.
class RoutingApplication : public word::Application {
  public:
    RoutingApplication(std::unique_ptr<word::Application> builtin,
                       WordProcessorMaker makeWordProcessor, IsLegacy isLegacy)
        : builtin_(std::move(builtin)),
          makeWordProcessor_(std::move(makeWordProcessor)),
          isLegacy_(std::move(isLegacy)) {}

    std::unique_ptr<word::Options> Options() override {
        return std::make_unique<RecordingOptions>(
            builtin_->Options(), settings_, wordProcessor_ ? wordProcessor_->Options() : nullptr);
    }
    std::string Version() override { return builtin_->Version(); }
    // With a maker present, asking for the path or the startup path starts the word processor,
    // even if no legacy document is ever opened. Without one the built-in engine answers.
    std::string Path() override {
        return makeWordProcessor_ ? WordProcessor().Path() : builtin_->Path();
    }
    std::string StartupPath() override {
        return makeWordProcessor_ ? WordProcessor().StartupPath() : builtin_->StartupPath();
    }
    void SetScreenUpdating(bool on) override {
        settings_.ScreenUpdating = on;
        builtin_->SetScreenUpdating(on);
        if (wordProcessor_)
            wordProcessor_->SetScreenUpdating(on);
    }
    // Same pattern as the other two setters: record, set the built-in engine, then the word
    // processor if it runs. A value set before it runs, say 0, reaches it through Replay.
    void SetDisplayAlerts(int alerts) override {
        settings_.DisplayAlerts = alerts;
        builtin_->SetDisplayAlerts(alerts);
        if (wordProcessor_)
            wordProcessor_->SetDisplayAlerts(alerts);
    }
    void SetAutomationSecurity(int security) override {
        settings_.AutomationSecurity = security;
        builtin_->SetAutomationSecurity(security);
        if (wordProcessor_)
            wordProcessor_->SetAutomationSecurity(security);
    }
    std::unique_ptr<word::Documents> Documents() override {
        // Holds a reference to this application, which must therefore outlive the returned object.
        return std::make_unique<RoutingDocuments>(*this);
    }
    std::unique_ptr<word::Window> ActiveWindow() override { return Active().ActiveWindow(); }
    std::unique_ptr<word::Selection> Selection() override { return Active().Selection(); }
    // Both engines get their Quit even if the built-in one throws; otherwise a word processor
    // already started would be left running. One that was never needed is not started just to
    // quit.
    void Quit() override {
        std::exception_ptr failure;
        try {
            builtin_->Quit();
        } catch (...) {  // kept to be thrown again once the word processor has quit too
            failure = std::current_exception();
        }
        if (wordProcessor_)
            wordProcessor_->Quit();
        if (failure)
            std::rethrow_exception(failure);
    }

    std::unique_ptr<word::Document> Open(const std::string& fileName, const std::string& password) {
        // The route is chosen anew for each file by the predicate handed in, so legacy and
        // ordinary documents may alternate in one run.
        if (!isLegacy_(fileName)) {
            activeIsWordProcessor_ = false;
            return builtin_->Documents()->Open(fileName, password);
        }
        if (!makeWordProcessor_)
            throw word::AutomationError(kLegacyNeedsWordProcessor);
        // Fetched before the flag changes: if the word processor cannot start, this throws and the
        // previously active engine stays active.
        word::Application& application = WordProcessor();
        activeIsWordProcessor_ = true;
        return application.Documents()->Open(fileName, password);
    }

  private:
    // Before the first Open the flag is false, so the built-in engine answers.
    word::Application& Active() {
        return activeIsWordProcessor_ && wordProcessor_ ? *wordProcessor_ : *builtin_;
    }

    // Made at its first use, on the thread that uses it (automation objects belong to the thread
    // that made them), and given what the run has set so far.
    word::Application& WordProcessor() {
        if (!wordProcessor_) {
            // Kept once made, so a later attempt after a failed Create uses the same factory.
            if (!factory_)
                factory_ = makeWordProcessor_();
            auto made = factory_->Create(word::kWordProgId);
            if (!made)
                throw word::AutomationError(kLegacyNeedsWordProcessor);
            // Runs before the instance is stored: if a setting throws, wordProcessor_ stays null,
            // the new instance is destroyed, and the next use starts again instead of working with
            // a half-configured one.
            Replay(*made);
            wordProcessor_ = std::move(made);
        }
        return *wordProcessor_;
    }

    void Replay(word::Application& application) const {
        // The options object is requested only if at least one of the five options was set.
        if (settings_.GrammarAsYouType || settings_.GrammarWithSpelling ||
            settings_.SaveNormalPrompt || settings_.SuggestSpelling ||
            settings_.SpellingAsYouType) {
            const auto options = application.Options();
            if (settings_.GrammarAsYouType)
                options->SetCheckGrammarAsYouType(*settings_.GrammarAsYouType);
            if (settings_.GrammarWithSpelling)
                options->SetCheckGrammarWithSpelling(*settings_.GrammarWithSpelling);
            if (settings_.SaveNormalPrompt)
                options->SetSaveNormalPrompt(*settings_.SaveNormalPrompt);
            if (settings_.SuggestSpelling)
                options->SetSuggestSpellingCorrections(*settings_.SuggestSpelling);
            if (settings_.SpellingAsYouType)
                options->SetCheckSpellingAsYouType(*settings_.SpellingAsYouType);
        }
        // Tests whether a value is present, not the value itself, so a recorded false is replayed
        // too.
        if (settings_.ScreenUpdating)
            application.SetScreenUpdating(*settings_.ScreenUpdating);
        if (settings_.AutomationSecurity)
            application.SetAutomationSecurity(*settings_.AutomationSecurity);
        if (settings_.DisplayAlerts)
            application.SetDisplayAlerts(*settings_.DisplayAlerts);
    }

    std::unique_ptr<word::Application> builtin_;
    WordProcessorMaker makeWordProcessor_;
    IsLegacy isLegacy_;
    // Members are destroyed in reverse order of declaration, so it must stay above wordProcessor_.
    std::unique_ptr<word::ApplicationFactory> factory_;  // outlives the instance it made
    std::unique_ptr<word::Application> wordProcessor_;
    Settings settings_;
    bool activeIsWordProcessor_ = false;
};

std::unique_ptr<word::Document> RoutingDocuments::Open(const std::string& fileName,
                                                       const std::string& passwordDocument) {
    return application_.Open(fileName, passwordDocument);
}

// Gives each created application its own built-in instance and copies of the maker and the
// predicate. Applications therefore share no word processor through this class, and each starts
// its own when needed.
class EnginesFactory : public word::ApplicationFactory {
  public:
    EnginesFactory(std::unique_ptr<word::ApplicationFactory> builtin,
                   WordProcessorMaker makeWordProcessor, IsLegacy isLegacy)
        : builtin_(std::move(builtin)),
          makeWordProcessor_(std::move(makeWordProcessor)),
          isLegacy_(std::move(isLegacy)) {}

    std::unique_ptr<word::Application> Create(const std::string& progId) override {
        // The program id goes to the built-in factory only; the word processor is always created
        // with kWordProgId.
        return std::make_unique<RoutingApplication>(builtin_->Create(progId), makeWordProcessor_,
                                                    isLegacy_);
    }

  private:
    std::unique_ptr<word::ApplicationFactory> builtin_;
    WordProcessorMaker makeWordProcessor_;
    IsLegacy isLegacy_;
};

}  // namespace

std::unique_ptr<word::ApplicationFactory> MakeDocumentEngines(
    std::unique_ptr<word::ApplicationFactory> builtin, WordProcessorMaker makeWordProcessor,
    IsLegacy isLegacy) {
    return std::make_unique<EnginesFactory>(std::move(builtin), std::move(makeWordProcessor),
                                            std::move(isLegacy));
}

// Decides by the first eight bytes, not by the extension, so a legacy file named .docx is still
// recognised. A file that cannot be opened, or one shorter than eight bytes, gives false.
bool IsLegacyDocument(const std::string& path) {
    static constexpr char kCompoundFile[8] = {'\xD0', '\xCF', '\x11', '\xE0',
                                              '\xA1', '\xB1', '\x1A', '\xE1'};
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The length is given explicitly because the array has no terminating zero.
    return file.read(8) == QByteArray(kCompoundFile, 8);
}

// Shows the notice unless the settings say it has been shown. The mark is written after Inform
// returns, so a program ended while the notice is up shows it again next time.
void NoticeLegacyDocumentsOnce(QSettings& settings, DialogProvider& dialogs, QWidget* parent) {
    if (settings.value(QString::fromUtf8(kLegacyNoticeShownKey)).toBool())
        return;
    dialogs.Inform(parent, QString::fromUtf8(kLegacyNoticeText));
    settings.setValue(QString::fromUtf8(kLegacyNoticeShownKey), true);
    // Writes the mark out at once instead of leaving it to Qt's delayed save.
    settings.sync();
}

}  // namespace inkveil::app
