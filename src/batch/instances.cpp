/*
 * Creates, configures and ends word-processor instances, and hands them to a run either as one
 * shared object or anew for each document. InstancePerDocument owns what it hands out and quits
 * it, while SharedInstance only borrows its instance and leaves quitting to the owner. Creation
 * goes through a factory, so a PrimedFactory placed in front can supply the instance it already
 * holds.
 */
#include "batch/instances.h"

namespace inkveil {

std::unique_ptr<word::Application> ConfigureInstance(word::ApplicationFactory& factory) {
    auto application = factory.Create(word::kWordProgId);
    const auto options = application->Options();
    options->SetCheckGrammarAsYouType(false);
    options->SetCheckGrammarWithSpelling(false);
    options->SetSaveNormalPrompt(false);
    options->SetSuggestSpellingCorrections(false);
    options->SetCheckSpellingAsYouType(false);
    application->SetScreenUpdating(false);
    application->SetAutomationSecurity(word::msoAutomationSecurityForceDisable);
    application->SetDisplayAlerts(word::wdAlertsNone);
    return application;
}

void QuitQuietly(std::unique_ptr<word::Application>& application) {
    if (!application) {
        return;
    }
    try {
        application->Quit();
    } catch (...) {
        // An instance that cannot be told to quit is released all the same.
    }
    application.reset();
}

PrimedFactory::PrimedFactory(word::ApplicationFactory& factory)
    : factory_(factory), first_(factory.Create(word::kWordProgId)) {}

PrimedFactory::~PrimedFactory() {
    QuitQuietly(first_);
}

std::unique_ptr<word::Application> PrimedFactory::Create(const std::string& progId) {
    // Moving first_ out leaves it null, so the next request goes on to factory_; a request for
    // another progId leaves the held instance in place.
    if (first_ && progId == word::kWordProgId) {
        return std::move(first_);
    }
    return factory_.Create(progId);
}

SharedInstance::SharedInstance(word::Application& application) : application_(application) {}

word::Application& SharedInstance::ForNextDocument() {
    return application_;
}

InstancePerDocument::InstancePerDocument(word::ApplicationFactory& factory) : factory_(factory) {}

InstancePerDocument::~InstancePerDocument() {
    QuitQuietly(current_);
}

word::Application& InstancePerDocument::ForNextDocument() {
    // The previous document's instance is quit before the next one is made, so that no
    // word-processor process is left behind.
    QuitQuietly(current_);
    // When this throws, current_ is already null, so the next call starts afresh.
    current_ = ConfigureInstance(factory_);
    return *current_;
}

}  // namespace inkveil
