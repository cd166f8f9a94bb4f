// An open fake document, ready for the document pass.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "fakes/recording_word.h"
#include "watermark/document_pass.h"

namespace inkveil::testing {

class PassTest : public ::testing::Test {
  protected:
    static constexpr const char* kPath = "/docs/a.docx";

    FakeDocument& Doc() { return recorder.Documents[kPath]; }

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

    // The positions of the recorded calls that begin with prefix, in order.
    std::vector<int> PositionsOf(const std::string& prefix) const {
        std::vector<int> found;
        for (std::size_t i = 0; i < recorder.Calls.size(); ++i) {
            if (recorder.Calls[i].rfind(prefix, 0) == 0) {
                found.push_back(static_cast<int>(i));
            }
        }
        return found;
    }

    // True when both kinds of call occur and every call that begins with earlier comes before
    // every call that begins with later.
    bool AllBefore(const std::string& earlier, const std::string& later) const {
        const std::vector<int> first = PositionsOf(earlier);
        const std::vector<int> second = PositionsOf(later);
        return !first.empty() && !second.empty() && first.back() < second.front();
    }

    // The values put into a property, in order: "Shape.Height = 150" gives "150".
    std::vector<std::string> ValuesSet(const std::string& property) const {
        std::vector<std::string> values;
        for (const auto& call : CallsStartingWith(property + " = ")) {
            values.push_back(call.substr(property.size() + 3));
        }
        return values;
    }

    // The call recorded just before each occurrence of call at or after from.
    std::vector<std::string> CallsJustBefore(const std::string& call, int from = 0) const {
        std::vector<std::string> before;
        for (std::size_t i = std::max(1, from); i < recorder.Calls.size(); ++i) {
            if (recorder.Calls[i] == call) {
                before.push_back(recorder.Calls[i - 1]);
            }
        }
        return before;
    }

    // The indexes of the items fetched from a collection, in order: "Document.Shapes.Item(3)"
    // gives 3 for the collection "Document.Shapes".
    std::vector<int> Fetched(const std::string& collection) const {
        std::vector<int> indexes;
        for (const auto& call : CallsStartingWith(collection + ".Item(")) {
            indexes.push_back(std::stoi(call.substr(collection.size() + 6)));
        }
        return indexes;
    }

    static std::shared_ptr<FakeShape> ShapeOf(int type, float width, float height,
                                              const std::string& label) {
        auto shape = std::make_shared<FakeShape>();
        shape->Type = type;
        shape->Width = shape->OriginalWidth = width;
        shape->Height = shape->OriginalHeight = height;
        shape->Label = label;
        return shape;
    }

    static std::vector<std::string> Labels(const ShapeList& shapes) {
        std::vector<std::string> labels;
        for (const auto& shape : shapes) {
            labels.push_back(shape->Label);
        }
        return labels;
    }

    Recorder recorder;
    FakeFactory factory{recorder};
    std::unique_ptr<word::Application> app;
    JobSettings settings;
};

}  // namespace inkveil::testing
