// An open fake document, ready for the document pass.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/recording_word.h"
#include "watermark/document_pass.h"

namespace inkveil::testing {

class PassTest : public ::testing::Test {
  protected:
    static constexpr const char* kPath = "/docs/a.docx";

    fake::FakeDocument& Doc() { return recorder.Documents[kPath]; }

    // Opens the document and runs the document pass over it; the record starts afresh.
    void RunPass() {
        app = factory.Create(word::kWordProgId);
        auto document = app->Documents()->Open(kPath, "");
        recorder.Calls.clear();
        ApplyOperation(*app, *document, settings);
    }

    // The recorded calls that begin with prefix, in order.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& call : recorder.Calls) {
            if (call.rfind(prefix, 0) == 0) {
                found.push_back(call);
            }
        }
        return found;
    }

    // True when the calls occur in this order (other calls may stand between them).
    bool InOrder(const std::vector<std::string>& calls) const {
        int at = 0;
        for (const auto& call : calls) {
            at = recorder.IndexOf(call, at);
            if (at < 0) {
                return false;
            }
            ++at;
        }
        return true;
    }

    static std::shared_ptr<fake::FakeShape> ShapeOf(int type, float width, float height,
                                                    const std::string& label) {
        return std::make_shared<fake::FakeShape>(
            fake::FakeShape{type, width, height, label, "", word::wdWrapNone, ""});
    }

    static std::vector<std::string> Labels(const fake::ShapeList& shapes) {
        std::vector<std::string> labels;
        for (const auto& shape : shapes) {
            labels.push_back(shape->Label);
        }
        return labels;
    }

    fake::Recorder recorder;
    fake::FakeFactory factory{recorder};
    std::unique_ptr<word::Application> app;
    JobSettings settings;
};

}  // namespace inkveil::testing
