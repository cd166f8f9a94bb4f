// The instance sources of a run: one instance for every document, or a fresh one for each.
#pragma once

#include <memory>

#include "batch/batch_run.h"

namespace inkveil {

// Tells the instance to quit, ignoring a failure, and releases it.
void QuitQuietly(std::unique_ptr<word::Application>& application);

// Makes the first instance at once, so that a word processor that cannot be started is known
// before any document is touched (the constructor throws the failure), and hands it to the first
// request; later requests make new ones. An instance nobody took is quit.
class PrimedFactory : public word::ApplicationFactory {
  public:
    explicit PrimedFactory(word::ApplicationFactory& factory);
    ~PrimedFactory() override;
    std::unique_ptr<word::Application> Create(const std::string& progId) override;

  private:
    word::ApplicationFactory& factory_;
    std::unique_ptr<word::Application> first_;
};

class SharedInstance : public InstanceSource {
  public:
    explicit SharedInstance(word::Application& application);
    word::Application& ForNextDocument() override;

  private:
    word::Application& application_;
};

class InstancePerDocument : public InstanceSource {
  public:
    explicit InstancePerDocument(word::ApplicationFactory& factory);
    ~InstancePerDocument() override;
    word::Application& ForNextDocument() override;

  private:
    word::ApplicationFactory& factory_;
    std::unique_ptr<word::Application> current_;
};

}  // namespace inkveil
