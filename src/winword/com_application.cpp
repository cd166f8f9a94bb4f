// Application and what hangs directly off it: Options, ActiveWindow.View, Selection.
#include <memory>
#include <string>
#include <utility>

#include "winword/com_objects.h"

namespace inkveil::winword {

namespace {

class ComOptions final : public word::Options {
  public:
    // Takes over the caller's reference. The setters write straight through it and keep no copy,
    // so a setting Word refuses surfaces at once as word::AutomationError from Dispatch::Put.
    explicit ComOptions(Dispatch options) : options_(std::move(options)) {}
    void SetCheckGrammarAsYouType(bool on) override {
        options_.Put(L"CheckGrammarAsYouType", Variant::Bool(on));
    }
    void SetCheckGrammarWithSpelling(bool on) override {
        options_.Put(L"CheckGrammarWithSpelling", Variant::Bool(on));
    }
    void SetSaveNormalPrompt(bool on) override {
        options_.Put(L"SaveNormalPrompt", Variant::Bool(on));
    }
    void SetSuggestSpellingCorrections(bool on) override {
        options_.Put(L"SuggestSpellingCorrections", Variant::Bool(on));
    }
    void SetCheckSpellingAsYouType(bool on) override {
        options_.Put(L"CheckSpellingAsYouType", Variant::Bool(on));
    }

  private:
    Dispatch options_;
};

class ComView final : public word::View {
  public:
    explicit ComView(Dispatch view) : view_(std::move(view)) {}
    // The number is passed on unchecked as Word's WdSeekView, for example 9 for the current page's
    // header and 0 for the main text.
    void SetSeekView(int seekView) override { view_.Put(L"SeekView", Variant::Int(seekView)); }

  private:
    Dispatch view_;
};

class ComWindow final : public word::Window {
  public:
    explicit ComWindow(Dispatch window) : window_(std::move(window)) {}
    std::unique_ptr<word::View> View() override {
        return std::make_unique<ComView>(window_.GetObjectOf(L"View"));
    }

  private:
    Dispatch window_;
};

class ComSelection final : public word::Selection {
  public:
    explicit ComSelection(Dispatch selection) : selection_(std::move(selection)) {}
    // Word has a header or footer to return only while the selection lies in one, so move the
    // selection there first; otherwise the call throws.
    std::unique_ptr<word::HeaderFooter> HeaderFooter() override {
        return MakeHeaderFooter(selection_.GetObjectOf(L"HeaderFooter"));
    }
    // Wraps the selected range as one Shape, so a setting made on the result goes to the range as
    // a whole.
    std::unique_ptr<word::Shape> ShapeRange() override {
        return MakeShape(selection_.GetObjectOf(L"ShapeRange"));
    }
    void Delete() override { selection_.Call(L"Delete"); }

  private:
    Dispatch selection_;
};

// The root from which the other wrappers are reached. Destroying it releases the reference but
// does not end Word; that takes Quit.
class ComApplication final : public word::Application {
  public:
    explicit ComApplication(Dispatch application) : application_(std::move(application)) {}
    // Asks Word anew on every call. Keep the result for several settings, because member ids are
    // cached per Dispatch.
    std::unique_ptr<word::Options> Options() override {
        return std::make_unique<ComOptions>(application_.GetObjectOf(L"Options"));
    }
    std::string Version() override { return application_.GetText(L"Version"); }
    std::string Path() override { return application_.GetText(L"Path"); }
    std::string StartupPath() override { return application_.GetText(L"StartupPath"); }
    void SetScreenUpdating(bool on) override {
        application_.Put(L"ScreenUpdating", Variant::Bool(on));
    }
    void SetDisplayAlerts(int alerts) override {
        application_.Put(L"DisplayAlerts", Variant::Int(alerts));
    }
    // Word applies this level to files opened by program, so set it before Documents()->Open.
    void SetAutomationSecurity(int security) override {
        application_.Put(L"AutomationSecurity", Variant::Int(security));
    }
    std::unique_ptr<word::Documents> Documents() override {
        return MakeDocuments(application_.GetObjectOf(L"Documents"));
    }
    // Throws when no document is open, since Word then has no active window.
    std::unique_ptr<word::Window> ActiveWindow() override {
        return std::make_unique<ComWindow>(application_.GetObjectOf(L"ActiveWindow"));
    }
    std::unique_ptr<word::Selection> Selection() override {
        return std::make_unique<ComSelection>(application_.GetObjectOf(L"Selection"));
    }
    // Passes no save argument, leaving unsaved documents to Word's default handling. Objects
    // fetched earlier are unusable afterwards.
    void Quit() override { application_.Call(L"Quit"); }

  private:
    Dispatch application_;
};

}  // namespace

std::unique_ptr<word::Application> MakeApplication(Dispatch application) {
    return std::make_unique<ComApplication>(std::move(application));
}

}  // namespace inkveil::winword
