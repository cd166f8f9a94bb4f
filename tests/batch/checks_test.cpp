/*
 * Checks what a job's settings must satisfy before a batch starts, and what the user is shown when
 * they do not. Refusals go through RunBatch with a recording view and a fake factory, so a case
 * covers the message, the follow-up and the absence of any call to the word processor. Accepted
 * settings go to CheckJob directly, which hands back the converted settings. Both tests start from
 * one complete request and spoil or vary a little of it, so a result can be traced to that change.
 */
#include <gtest/gtest.h>

#include "batch/batch_run.h"
#include "fakes/recording_word.h"
#include "recording_view.h"

namespace inkveil::testing {
namespace {

// One refusal: "adjust" spoils a complete request, and "shown" lists what the view must record, in
// order. As "adjust" is a plain function pointer, its lambdas cannot capture anything.
struct CheckCase {
    const char* name;
    std::size_t entries;
    Operation operation;
    void (*adjust)(JobRequest&);
    std::vector<std::string> shown;
};

// Fills in what the checks ask for, whatever the operation, so that a case fails only through its
// own adjustment. The watermark text and the percent keep their defaults: the text watermark that
// passes below relies on a default text that is not blank, and the case without a percent on a
// default that is.
JobRequest CompleteRequest(Operation operation) {
    JobRequest request;
    request.settings.Operation = operation;
    request.settings.PicturePath = "/pictures/logo.png";
    request.settings.LogPath = "/tmp/Inkveil.log";
    request.DeleteHeightText = "3";
    request.DeleteWidthText = "5";
    // With this text the percent is not asked for; the cases that test the percent switch to
    // "自定义".
    request.ScaleText = "自动";
    return request;
}

TEST(CheckJob, RefusesIncompleteSettingsWithTheirMessageAndFollowUp) {
    // The messages are compared word for word. Where a request has two faults, only the first one
    // checked may be reported, so these cases also fix the order of the checks.
    const CheckCase cases[] = {
        {"empty list",
         0,
         Operation::AddTextWatermark,
         [](JobRequest&) {},
         {"message: 没有需要处理的文档！"}},
        {"picture path of spaces",
         2,
         Operation::AddPictureWatermark,
         [](JobRequest& r) { r.settings.PicturePath = "   "; },
         {"message: 请选择图片！", "choose picture"}},
        {"blank watermark text",
         2,
         Operation::AddTextWatermark,
         [](JobRequest& r) { r.settings.WatermarkText = "  "; },
         {"message: 请输入水印文字！", "focus: CmbText"}},
        {"both sizes empty: only the height",
         2,
         Operation::DeletePicturesBySize,
         [](JobRequest& r) { r.DeleteHeightText = r.DeleteWidthText = ""; },
         {"message: 请输入要删除的图片的高度是多少厘米？", "focus: txtHeight"}},
        {"width empty",
         2,
         Operation::DeletePicturesBySize,
         [](JobRequest& r) { r.DeleteWidthText = ""; },
         {"message: 请输入要删除的图片的宽度是多少厘米？", "focus: txtWidth"}},
        {"log path of spaces, whatever the operation",
         2,
         Operation::RemoveWatermarks,
         [](JobRequest& r) { r.settings.LogPath = "  "; },
         {"message: 请输入日志文件名！", "choose log"}},
        {"the log comes before the percent",
         2,
         Operation::AddPictureWatermark,
         [](JobRequest& r) {
             // Both faults are present, the missing log path and a custom scale without its
             // percent, yet only the log's message is expected.
             r.settings.LogPath = "";
             r.ScaleText = "自定义";
         },
         {"message: 请输入日志文件名！", "choose log"}},
        {"custom scale without percent",
         2,
         Operation::AddPictureWatermark,
         [](JobRequest& r) { r.ScaleText = "自定义"; },
         {"message: 请输入缩放百分比！", "focus: txtPercent"}},
        {"custom percent rounding to 0",
         2,
         Operation::AddPictureWatermark,
         [](JobRequest& r) {
             // 0.4 rounds to 0, which is below the lowest percent of 1. The passing 0.6 in the
             // next test shows the other side of that limit.
             r.ScaleText = "自定义";
             r.settings.ScalePercent = "0.4";
         },
         {"message: 缩放百分比须在 1 到 10000 之间！", "focus: txtPercent"}},
        {"custom percent beyond 10000",
         2,
         Operation::AddPictureWatermark,
         [](JobRequest& r) {
             r.ScaleText = "自定义";
             r.settings.ScalePercent = "10001";
         },
         {"message: 缩放百分比须在 1 到 10000 之间！", "focus: txtPercent"}},
        {"custom percent that is no number",
         2,
         Operation::AddPictureWatermark,
         [](JobRequest& r) {
             // Text that is no number gets the same message as a number out of range; only a
             // missing percent has a message of its own.
             r.ScaleText = "自定义";
             r.settings.ScalePercent = "1..5";
         },
         {"message: 缩放百分比须在 1 到 10000 之间！", "focus: txtPercent"}},
        {"height that is no number",
         2,
         Operation::DeletePicturesBySize,
         [](JobRequest& r) { r.DeleteHeightText = "1.2.3"; },
         {"message: 图片的高度不是有效的数字！", "focus: txtHeight"}},
        {"width that is no number",
         2,
         Operation::DeletePicturesBySize,
         [](JobRequest& r) { r.DeleteWidthText = ".."; },
         {"message: 图片的宽度不是有效的数字！", "focus: txtWidth"}},
    };
    for (const auto& c : cases) {
        JobRequest request = CompleteRequest(c.operation);
        c.adjust(request);
        // The list repeats one made-up path. Just its length matters, since a refused job never
        // gets as far as opening a document.
        const std::vector<std::string> entries(c.entries, "/docs/a.docx");
        RecordingView view;
        Recorder recorder;
        FakeFactory factory(recorder);
        RunBatch(request, entries, view, factory, {}, ProcessingLog());
        // Comparing the whole list also catches a second message, or a follow-up that comes before
        // its message.
        EXPECT_EQ(view.Shown, c.shown) << c.name;
        EXPECT_TRUE(recorder.Calls.empty()) << c.name << ": no instance is made";
    }
}

TEST(CheckJob, PassesCompleteSettingsAndConvertsTheSizes) {
    RecordingView view;
    JobRequest request = CompleteRequest(Operation::DeletePicturesBySize);
    // A trailing point is accepted, so "3." becomes 3.0. Both sizes can be held exactly by a
    // float.
    request.DeleteHeightText = "3.";
    request.DeleteWidthText = "12.25";
    const auto settings = CheckJob(request, 1, view);
    // An assertion rather than an expectation, because the lines below read through the result and
    // must not run without one.
    ASSERT_TRUE(settings);
    EXPECT_FLOAT_EQ(settings->DeleteHeightCm, 3.0f);
    EXPECT_FLOAT_EQ(settings->DeleteWidthCm, 12.25f);
    EXPECT_TRUE(view.Shown.empty());

    // The picture watermark's percent is checked against the scale's text, not its position.
    request = CompleteRequest(Operation::AddPictureWatermark);
    request.settings.ScaleChoice = kScaleCustom;
    request.ScaleText = "自动";
    EXPECT_TRUE(CheckJob(request, 1, view));
    // A text watermark needs no picture, a picture watermark no text.
    request = CompleteRequest(Operation::AddTextWatermark);
    request.settings.PicturePath = "";
    EXPECT_TRUE(CheckJob(request, 1, view));
    request = CompleteRequest(Operation::AddPictureWatermark);
    request.settings.WatermarkText = "";
    EXPECT_TRUE(CheckJob(request, 1, view));
    // The ends of the custom range pass.
    request.ScaleText = "自定义";
    // The range applies to the rounded percent: 0.6 goes up to 1 and 10000.4 down to 10000, so
    // both pass, while 0.4 and 10001 are refused above.
    for (const char* percent : {"1", "0.6", "10000", "10000.4"}) {
        request.settings.ScalePercent = percent;
        EXPECT_TRUE(CheckJob(request, 1, view)) << percent;
    }
    // The view is shared by the checks of this test, so a message from one of the later ones shows
    // up here.
    EXPECT_TRUE(view.Shown.empty());
}

}  // namespace
}  // namespace inkveil::testing
