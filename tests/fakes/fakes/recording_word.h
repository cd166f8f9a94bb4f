// A recording stand-in for the word processor: an in-memory object model that writes down every
// call with its values, and fails a chosen call with a chosen description.
//
// Calls are recorded as "<object>.<member>" with " = value" for property puts and "(args)" for
// methods, e.g. "Shape.Height = 400", "ShapeRange.WrapFormat.Type = 3",
// "Document.Shapes.Item(2)", "Shapes.AddTextEffect(0, 公司绝密, 宋体, 1, false, false, 0, 0)".
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "watermark/word.h"

namespace inkveil::testing {

struct FakeShape {
    int Type = word::msoPicture;
    float Width = 0;
    float Height = 0;
    std::string Label;  // lets a test tell shapes apart
    std::string Name;
    int WrapType = word::wdWrapNone;
    // The header the shape is anchored in, "section<N>.header<K>" with the section whose header
    // it is (not one that links to it); empty for the others, which no header range holds.
    std::string Header;
    // As Word does: with the aspect ratio locked, setting one side scales the other with it, and
    // ScaleWidth and ScaleHeight relative to the original size scale both sides from it.
    bool AspectRatioLocked = false;
    float OriginalWidth = 0;  // the size the shape was inserted at
    float OriginalHeight = 0;
};
using ShapeList = std::vector<std::shared_ptr<FakeShape>>;

struct FakeSection {
    float TopMargin = 72, BottomMargin = 72, LeftMargin = 90, RightMargin = 90;
    float HeaderDistance = 42.5f, FooterDistance = 49.6f;
    float PageWidth = 595.3f, PageHeight = 841.9f;
    // Exists of the primary, first-page and even-pages header.
    std::array<bool, 3> HeaderExists{true, false, false};
    // LinkToPrevious of the same three; the first section's are always false.
    std::array<bool, 3> LinkToPrevious{true, true, true};
};

struct FakeDocument {
    std::vector<FakeSection> Sections{FakeSection{}};
    ShapeList HeaderShapes;  // every shape of every header and footer
    ShapeList BodyShapes;    // floating shapes of the body
    ShapeList InlineShapes;
    bool Closed = false;
    bool Saved = false;
};

// The world the fake objects live in: the call record, the documents that can be opened, and
// the failures to inject.
class Recorder {
  public:
    // The occurrence-th call recorded exactly as call throws word::AutomationError(description).
    void FailAt(const std::string& call, const std::string& description, int occurrence = 1);
    void Record(const std::string& call);

    // The position of the first recorded call equal to call at or after from; -1 when none.
    int IndexOf(const std::string& call, int from = 0) const;
    int CountOf(const std::string& call) const;

    std::vector<std::string> Calls;
    std::map<std::string, FakeDocument> Documents;  // by the path Open is given
    int InstancesCreated = 0;
    bool RefuseCreate = false;
    // Called with every call before it is recorded, on the thread that makes it: lets a test
    // hold a run at a chosen call.
    std::function<void(const std::string&)> BeforeCall;
    std::string Version = "16.0";
    std::string Path = "C:\\Program Files\\Microsoft Office\\root\\Office16";
    std::string StartupPath = "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Word\\STARTUP";

  private:
    struct Failure {
        std::string Call;
        std::string Description;
        int Remaining;
    };
    std::vector<Failure> failures_;
};

class FakeFactory : public word::ApplicationFactory {
  public:
    explicit FakeFactory(Recorder& recorder) : recorder_(recorder) {}
    std::unique_ptr<word::Application> Create(const std::string& progId) override;

  private:
    Recorder& recorder_;
};

// Formats a measure as the record writes it: "400", "0.85", "-999995".
std::string FormatNumber(double value);

}  // namespace inkveil::testing
