/*
 * Checks the pass as a whole: how a section is measured, in what order sections are visited, that
 * just the chosen operation runs for each, and which headers end up with a watermark. Apart from
 * the metrics test, which opens a document by hand, the tests set up Doc() and settings, call
 * RunPass and compare the recorded calls or the shapes left in the fake. Linked headers are the
 * hard part: sections may share one header, so watermarks are counted per header and not per
 * section.
 */
#include <algorithm>
#include <iterator>

#include "pass_fixture.h"

namespace inkveil::testing {
namespace {

struct MetricsCase {
    const char* name;
    FakeSection section;
    double freeHeight, freeWidth;
};

// The order is page size, margins top, bottom, left, right, then the header and footer distances.
// All are floats, so swapped arguments still compile.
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
    // Free height is the page height less both vertical margins and both distances: 800 - 72 - 72
    // - 36 - 36 = 584. Free width takes off just the side margins: 600 - 90 - 90 = 420. The height
    // falls back to the page only below 0 (200 - 210 = -10 gives 200), the width already at 0 (600
    // - 600 = 0 gives 600).
    const MetricsCase cases[] = {
        {"plain", Page(600, 800, 72, 72, 90, 90, 36, 36), 584, 420},
        {"free height exactly 0 stays 0", Page(600, 200, 50, 50, 90, 90, 50, 50), 0, 420},
        {"negative free height gives the page", Page(600, 200, 60, 50, 90, 90, 50, 50), 200, 420},
        {"free width exactly 0 gives the page", Page(600, 800, 72, 72, 300, 300, 36, 36), 584, 600},
        {"negative free width gives the page", Page(600, 800, 72, 72, 400, 300, 36, 36), 584, 600},
    };
    for (const auto& c : cases) {
        Doc().Sections = {c.section};
        // Opened by hand, because RunPass would run the whole pass and hand back no metrics.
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
    ASSERT_FALSE(recorder.Calls.empty());
    EXPECT_EQ(recorder.Calls.front(), "Document.Sections.Count");
    EXPECT_EQ(Fetched("Document.Sections"), (std::vector<int>{1, 2, 3}));
    // A section's calls are the stretch between its own Item call and the next one. The last
    // stretch runs to the end of the record, so calls made after the last section would show up as
    // well.
    const std::vector<int> starts = PositionsOf("Document.Sections.Item(");
    ASSERT_EQ(starts.size(), 3u);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE("section " + std::to_string(i + 1));
        const auto begin = recorder.Calls.begin() + starts[i] + 1;
        const auto end =
            i + 1 < starts.size() ? recorder.Calls.begin() + starts[i + 1] : recorder.Calls.end();
        // Its page measured, in whatever order; nothing else done without an operation.
        std::vector<std::string> section(begin, end);
        std::vector<std::string> measured;
        std::copy_if(section.begin(), section.end(), std::back_inserter(measured),
                     [](const std::string& call) { return call.rfind("PageSetup.", 0) == 0; });
        std::sort(measured.begin(), measured.end());
        // Comparing the full sorted list also catches a property read twice.
        EXPECT_EQ(measured,
                  (std::vector<std::string>{"PageSetup.BottomMargin", "PageSetup.FooterDistance",
                                            "PageSetup.HeaderDistance", "PageSetup.LeftMargin",
                                            "PageSetup.PageHeight", "PageSetup.PageWidth",
                                            "PageSetup.RightMargin", "PageSetup.TopMargin"}));
        section.erase(std::remove_if(
                          section.begin(), section.end(),
                          [](const std::string& call) { return call.rfind("PageSetup.", 0) == 0; }),
                      section.end());
        // The view seeks the header of the page the selection starts on, so the section is
        // selected first; the selection taken after the seek is the one in that header.
        EXPECT_EQ(section, (std::vector<std::string>{"Section.Range.Select",
                                                     "ActiveWindow.View.SeekView = 9",
                                                     "Application.Selection"}));
    }
}

TEST_F(DocumentPassTest, DispatchesTheChosenOperationOncePerSection) {
    // Each operation is recognised by a call the others must not make. The text is only a prefix,
    // so arguments that differ by section do not matter.
    const std::pair<Operation, std::string> cases[] = {
        {Operation::RemoveWatermarks, "Background.Fill.Visible = false"},
        {Operation::DeletePicturesBySize, "Document.Shapes.Count"},
        {Operation::AddTextWatermark,
         "HeaderFooter.Shapes.AddTextEffect(0, 公司绝密, 宋体, 1, false, "
         "false, 0, 0, anchor section"},
        {Operation::AddPictureWatermark, "HeaderFooter.Shapes.AddPicture(/pictures/logo.png"},
    };
    const auto countOf = [this](const std::string& prefix) {
        return static_cast<int>(CallsStartingWith(prefix).size());
    };
    const auto indexOf = [this](const std::string& prefix) {
        for (std::size_t i = 0; i < recorder.Calls.size(); ++i) {
            if (recorder.Calls[i].rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        }
        return -1;
    };
    for (const auto& [operation, signature] : cases) {
        // A new document for each operation keeps shapes added by one from reaching the next.
        Doc() = {};
        Doc().Sections.resize(2);
        // With headers of its own the second section gains its own watermark; linked to the first,
        // it would show one already marked, and the adding operations would count 1, not 2.
        Doc().Sections[1].LinkToPrevious = {false, false, false};
        settings.Operation = operation;
        settings.PicturePath = "/pictures/logo.png";
        RunPass();
        EXPECT_EQ(countOf(signature), 2) << signature;
        // The operation runs after the section is on show, and before the next section.
        const int shown = recorder.IndexOf("Application.Selection");
        const int second = recorder.IndexOf("Document.Sections.Item(2)");
        const int first = indexOf(signature);
        EXPECT_LT(shown, first) << signature;
        EXPECT_LT(first, second) << signature;
        // No other operation ran.
        for (const auto& [other, otherSignature] : cases) {
            if (other != operation) {
                EXPECT_EQ(countOf(otherSignature), 0) << otherSignature;
            }
        }
    }
}

TEST_F(DocumentPassTest, AFailingCallEndsThePassAtOnce) {
    Doc().Sections.resize(3);
    for (auto& section : Doc().Sections)
        section.LinkToPrevious = {false, false, false};
    settings.Operation = Operation::AddTextWatermark;
    // The last argument picks the second such call, which falls in section 2 because each section
    // here has its own header.
    recorder.FailAt("Shape.Line.Visible = false", "图形不能设置", 2);
    EXPECT_THROW(RunPass(), word::AutomationError);
    EXPECT_EQ(recorder.IndexOf("Document.Sections.Item(3)"), -1);
    // A watermark's fill is set after its line, so just the first one, whose line call went
    // through, got that far.
    EXPECT_EQ(recorder.CountOf("Shape.Fill.Visible = true"), 1);
}

struct ShownHeadersCase {
    const char* name;
    std::vector<FakeSection> sections;
    bool replace;
    std::vector<std::string> gained;  // the headers that gain a watermark, in order
    std::vector<float> widths;        // and its width in each: by the first section showing it
};

// A section reduced to what decides its watermarks: the kinds of header it shows, which of them it
// takes from the section before, and the page width that sizes the text.
FakeSection Shows(std::array<bool, 3> exists, std::array<bool, 3> linked, float pageWidth) {
    FakeSection s;
    s.HeaderExists = exists;
    s.LinkToPrevious = linked;
    s.PageWidth = pageWidth;
    return s;
}

// Every header that shows on a page gets one watermark, however many sections show it; a
// header that no section shows gets none. Primary, first page, even pages: index 1, 2, 3.
TEST_F(DocumentPassTest, EveryHeaderThatShowsGetsOneWatermark) {
    constexpr std::array<bool, 3> kOwn{false, false, false};
    constexpr std::array<bool, 3> kLinked{true, true, true};
    // Expected widths are half the page width of the section that shows the header first: in the
    // first case 600 / 2 = 300 three times, while 700 and 800 leave no trace. In the third,
    // section 2 shows a first-page header linked back to section 1, so the shape lands in
    // section1.header2 but takes 800 / 2 = 400. In the last, section 3 links to the header of
    // section 2, already marked at 350.
    const ShownHeadersCase cases[] = {
        {"three sections inheriting the first one's headers",
         {Shows({true, true, true}, kOwn, 600), Shows({true, true, true}, kLinked, 700),
          Shows({true, true, true}, kLinked, 800)},
         false,
         {"section1.header2", "section1.header3", "section1.header1"},
         {300, 300, 300}},
        {"a later section with its own primary header",
         {Shows({true, false, true}, kOwn, 600),
          Shows({true, false, true}, {false, true, true}, 500)},
         false,
         {"section1.header3", "section1.header1", "section2.header1"},
         {300, 300, 250}},
        {"a first page shown first by the second section, which sizes it",
         {Shows({true, false, false}, kOwn, 600), Shows({true, true, false}, kLinked, 800)},
         false,
         {"section1.header1", "section1.header2"},
         {300, 400}},
        {"a chain broken and joined again",
         {Shows({true, false, false}, kOwn, 600), Shows({true, false, false}, kOwn, 700),
          Shows({true, false, false}, kLinked, 800)},
         false,
         {"section1.header1", "section2.header1"},
         {300, 350}},
    };
    // With half size and a horizontal layout the width follows the page width, so it tells which
    // section sized the shape.
    settings.Operation = Operation::AddTextWatermark;
    settings.SizeMode = TextSize::Half;
    settings.Layout = Layout::Horizontal;
    for (const auto& c : cases) {
        Doc() = {};
        Doc().Sections = c.sections;
        RunPass();
        std::vector<float> widths;
        for (const auto& shape : Doc().HeaderShapes)
            widths.push_back(shape->Width);
        EXPECT_EQ(Labels(Doc().HeaderShapes), c.gained) << c.name;
        EXPECT_EQ(widths, c.widths) << c.name;
        EXPECT_EQ(CallsStartingWith("HeaderFooter.Shapes.AddTextEffect").size(), c.gained.size())
            << c.name;
        // Footers are never reached: the pass asks only for headers.
        EXPECT_EQ(recorder.CountOf("Section.Footers"), 0) << c.name;
    }
}

TEST_F(DocumentPassTest, ReplacingTakesAwayTheWatermarksOfEachHeaderThatGainsOne) {
    settings.Operation = Operation::AddTextWatermark;
    Doc().Sections = {Shows({true, false, false}, {false, false, false}, 600)};
    RunPass();
    // The fake document outlives a run, so the second pass meets the first one's watermark.
    RunPass();
    ASSERT_EQ(Doc().HeaderShapes.size(), 2u);  // without replacing, they stack
    settings.ReplaceWatermarks = true;
    // Two shapes that must stay: a picture that is no watermark in the header being replaced, and
    // a text effect in a header that the section does not show.
    auto logo = ShapeOf(word::msoPicture, 50, 20, "logo");
    logo->Header = "section1.header1";
    Doc().HeaderShapes.push_back(logo);
    auto other = ShapeOf(word::msoTextEffect, 50, 20, "another header's");
    other->Header = "section1.header2";
    Doc().HeaderShapes.push_back(other);
    RunPass();
    EXPECT_EQ(Labels(Doc().HeaderShapes),
              (std::vector<std::string>{"logo", "another header's", "section1.header1"}));
    // The old ones went before the new one came.
    EXPECT_TRUE(InOrder({"HeaderFooter.Range.ShapeRange", "Shape.Delete", "Shape.Delete",
                         "HeaderFooter.Shapes.AddTextEffect(0, 公司绝密, 宋体, 1, false, false, 0, "
                         "0, anchor section1.header1)"}));
}

}  // namespace
}  // namespace inkveil::testing
