// The instance sources of a run: one instance for every document, or a fresh one for each.
#pragma once

#include <memory>

#include "batch/batch_run.h"

namespace inkveil {

// Tells the instance to quit, ignoring a failure, and releases it.
void QuitQuietly(std::unique_ptr<word::Application>& application);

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
