#include "pass_fixture.h"

namespace inkveil::testing {
namespace {

using fake::FakeSection;

struct MetricsCase {
    const char* name;
    FakeSection section;
    double freeHeight, freeWidth;
};

FakeSection Page(float width, float height, float top, float bottom, float left, float right,
                 float header, float footer) {
    FakeSection s;
    s.PageWidth = width;
    s.PageHeight = height;
    s.TopMargin = top;
    s.BottomMargin = bottom;
    s.LeftMargin = left;
    s.RightMargin = right;
    s.HeaderDistance = header;
    s.FooterDistance = footer;
    return s;
}

class SectionMetricsTest : public PassTest {};

TEST_F(SectionMetricsTest, FreeAreaAndItsTwoDifferentFallbacks) {
    const MetricsCase cases[] = {
        {"plain", Page(600, 800, 72, 72, 90, 90, 36, 36), 584, 420},
        {"free height exactly 0 stays 0", Page(600, 200, 50, 50, 90, 90, 50, 50), 0, 420},
        {"negative free height gives the page", Page(600, 200, 60, 50, 90, 90, 50, 50), 200, 420},
        {"free width exactly 0 gives the page", Page(600, 800, 72, 72, 300, 300, 36, 36), 584, 600},
        {"negative free width gives the page", Page(600, 800, 72, 72, 400, 300, 36, 36), 584, 600},
    };
    for (const auto& c : cases) {
        Doc().Sections = {c.section};
        app = factory.Create(word::kWordProgId);
        auto document = app->Documents()->Open(kPath, "");
        const SectionMetrics m = MeasureSection(*document->Sections()->Item(1)->PageSetup());
        EXPECT_DOUBLE_EQ(m.FreeHeight, c.freeHeight) << c.name;
        EXPECT_DOUBLE_EQ(m.FreeWidth, c.freeWidth) << c.name;
        EXPECT_DOUBLE_EQ(m.PageHeight, c.section.PageHeight) << c.name;
        EXPECT_DOUBLE_EQ(m.PageWidth, c.section.PageWidth) << c.name;
    }
}

class DocumentPassTest : public PassTest {};

TEST_F(DocumentPassTest, EverySectionIsMeasuredSelectedAndShownInItsHeaderInOrder) {
    Doc().Sections.resize(3);
    settings.Operation = Operation::None;
    RunPass();
    std::vector<std::string> expected = {"Document.Sections.Count"};
    for (int i = 1; i <= 3; ++i) {
        const std::vector<std::string> section = {
            "Document.Sections.Item(" + std::to_string(i) + ")",
            "PageSetup.BottomMargin",
            "PageSetup.TopMargin",
            "PageSetup.HeaderDistance",
            "PageSetup.FooterDistance",
            "PageSetup.PageHeight",
            "PageSetup.LeftMargin",
            "PageSetup.RightMargin",
            "PageSetup.PageWidth",
            "Section.Range.Select",
            "ActiveWindow.View.SeekView = 9",
            "Application.Selection",
        };
        expected.insert(expected.end(), section.begin(), section.end());
    }
    EXPECT_EQ(recorder.Calls, expected);
}

TEST_F(DocumentPassTest, DispatchesTheChosenOperationOncePerSection) {
    const std::pair<Operation, std::string> cases[] = {
        {Operation::NoWatermark, "Background.Fill.Visible = false"},
        {Operation::DeletePicturesBySize, "Document.Shapes.Count"},
        {Operation::TextWatermark,
         "HeaderFooter.Shapes.AddTextEffect(0, 公司绝密, 宋体, 1, false, "
         "false, 0, 0)"},
        {Operation::PictureWatermark, "Section.Headers"},
    };
    for (const auto& [operation, signature] : cases) {
        Doc() = {};
        Doc().Sections.resize(2);
        settings.Operation = operation;
        settings.PicturePath = "/pictures/logo.png";
        RunPass();
        EXPECT_EQ(recorder.CountOf(signature), 2) << signature;
        // The operation runs after the section is on show, and before the next section.
        const int shown = recorder.IndexOf("Application.Selection");
        const int second = recorder.IndexOf("Document.Sections.Item(2)");
        const int first = recorder.IndexOf(signature);
        EXPECT_LT(shown, first) << signature;
        EXPECT_LT(first, second) << signature;
        // No other operation ran.
        for (const auto& [other, otherSignature] : cases) {
            if (other != operation) {
                EXPECT_EQ(recorder.CountOf(otherSignature), 0) << otherSignature;
            }
        }
    }
}

TEST_F(DocumentPassTest, AFailingCallEndsThePassAtOnce) {
    Doc().Sections.resize(3);
    settings.Operation = Operation::TextWatermark;
    recorder.FailAt("Shape.Line.Visible = false", "图形不能设置", 2);
    EXPECT_THROW(RunPass(), word::AutomationError);
    EXPECT_EQ(recorder.IndexOf("Document.Sections.Item(3)"), -1);
    EXPECT_EQ(recorder.CountOf("Shape.Fill.Visible = true"), 1);
}

}  // namespace
}  // namespace inkveil::testing
