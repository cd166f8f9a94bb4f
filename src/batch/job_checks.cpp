#include <cmath>
#include <string>

#include "batch/batch_run.h"
#include "watermark/number_text.h"

namespace inkveil {

namespace {

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

// The custom scale as the picture watermark takes it: rounded to a whole number of percent.
bool PercentInRange(const std::string& text) {
    const auto value = ParseDecimal(text);
    if (!value) {
        return false;
    }
    // Half to even, as the run rounds it (ToWholeNumber), so that the check and the run agree.
    const double whole = std::nearbyint(*value);
    return whole >= kMinScalePercent && whole <= kMaxScalePercent;
}

bool Refuse(BatchView& view, const char* message) {
    view.ShowMessage(message);
    return false;
}

// The checks in their order; each refusal has shown its message and done its follow-up.
bool SettingsComplete(const JobRequest& request, std::size_t entryCount, BatchView& view) {
    const JobSettings& s = request.settings;
    if (entryCount == 0) {
        return Refuse(view, "没有需要处理的文档！");
    }
    if (s.Operation == Operation::AddPictureWatermark && IsBlank(s.PicturePath)) {
        Refuse(view, "请选择图片！");
        view.ChoosePicture();
        return false;
    }
    if (s.Operation == Operation::AddTextWatermark && IsBlank(s.WatermarkText)) {
        Refuse(view, "请输入水印文字！");
        view.FocusField(ViewField::CmbText);
        return false;
    }
    if (s.Operation == Operation::DeletePicturesBySize) {
        if (request.DeleteHeightText.empty()) {
            Refuse(view, "请输入要删除的图片的高度是多少厘米？");
            view.FocusField(ViewField::txtHeight);
            return false;
        }
        if (request.DeleteWidthText.empty()) {
            Refuse(view, "请输入要删除的图片的宽度是多少厘米？");
            view.FocusField(ViewField::txtWidth);
            return false;
        }
    }
    if (IsBlank(s.LogPath)) {
        Refuse(view, "请输入日志文件名！");
        view.ChooseLogFile();
        return false;
    }
    if (s.Operation == Operation::AddPictureWatermark && IsCustomScaleCaption(request.ScaleText) &&
        s.ScalePercent.empty()) {
        Refuse(view, "请输入缩放百分比！");
        view.FocusField(ViewField::txtPercent);
        return false;
    }
    if (s.Operation == Operation::AddPictureWatermark && IsCustomScaleCaption(request.ScaleText) &&
        !PercentInRange(s.ScalePercent)) {
        Refuse(view, "缩放百分比须在 1 到 10000 之间！");
        view.FocusField(ViewField::txtPercent);
        return false;
    }
    return true;
}

}  // namespace

std::optional<JobSettings> CheckJob(const JobRequest& request, std::size_t entryCount,
                                    BatchView& view) {
    if (!SettingsComplete(request, entryCount, view)) {
        return std::nullopt;
    }
    JobSettings settings = request.settings;
    if (settings.Operation == Operation::DeletePicturesBySize) {
        // The size texts pass the input filters but may still be no number ("1.2.3").
        const auto height = ToSingle(request.DeleteHeightText);
        if (!height) {
            view.ShowMessage("图片的高度不是有效的数字！");
            view.FocusField(ViewField::txtHeight);
            return std::nullopt;
        }
        const auto width = ToSingle(request.DeleteWidthText);
        if (!width) {
            view.ShowMessage("图片的宽度不是有效的数字！");
            view.FocusField(ViewField::txtWidth);
            return std::nullopt;
        }
        settings.DeleteHeightCm = *height;
        settings.DeleteWidthCm = *width;
    }
    return settings;
}

}  // namespace inkveil
