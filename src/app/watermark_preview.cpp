/*
 * Draws a scaled A4 page with its margins and the watermark the current settings describe.
 * SetSettings and SetTextMeasure store their argument and request a repaint; paintEvent then loads
 * the picture if the operation needs one, takes the watermark's size in points and draws it at the
 * widget's scale. The picture, its washed-out copy and its size in points are cached by path.
 * WatermarkSizeOnPage reads that cache but does not fill it.
 */
#include "app/watermark_preview.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/main_window.h"

namespace inkveil::app {

namespace {

// A4, and the margins Word gives a new A4 document.
constexpr double kPageWidth = 595.3;
constexpr double kPageHeight = 841.9;
constexpr double kTopMargin = 72, kBottomMargin = 72, kLeftMargin = 90, kRightMargin = 90;
constexpr double kHeaderDistance = 42.5, kFooterDistance = 49.6;
constexpr float kRotationDiagonal = 315.0f;

QSizeF MeasureWithQt(const QString& text, const QString& family) {
    // Measured at 100 points and divided by 100, so rounding in the metrics weighs little: an
    // advance of 250 gives a width of 2.5 for one point.
    QFont font(family);
    font.setPointSizeF(100);
    const QFontMetricsF metrics(font);
    // WordArt's box is one font size high; the glyphs are stretched to fill it.
    return {metrics.horizontalAdvance(text) / 100, 1.0};
}

// Word's washout: the picture's brightness raised and its contrast lowered.
QImage WashedOut(const QImage& picture) {
    // This format holds one QRgb a pixel, with colours not multiplied by alpha; the cast and the
    // sums on each channel below rely on both.
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // Black, 0, becomes 178 and white, 255, stays 255, so dark parts turn light grey.
            // Alpha is carried over untouched.
            const auto wash = [](int c) {
                return std::clamp(static_cast<int>(0.3 * c + 178.5), 0, 255);
            };
            line[x] = qRgba(wash(qRed(line[x])), wash(qGreen(line[x])), wash(qBlue(line[x])),
                            qAlpha(line[x]));
        }
    }
    return result;
}

}  // namespace

WatermarkPreview::WatermarkPreview(QWidget* parent) : QWidget(parent), measure_(MeasureWithQt) {
    setObjectName(QStringLiteral("picPreview"));
    // The height is what heightForWidth gives for a width of 90: 127.3, rounded to 127.
    setMinimumSize(90, 127);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WatermarkPreview::SetTextMeasure(TextMeasure measure) {
    // Calling an empty std::function throws, so an empty one is replaced by Qt's measure and
    // measure_ can be called without a check.
    measure_ = measure ? std::move(measure) : TextMeasure(MeasureWithQt);
    update();
}

void WatermarkPreview::SetSettings(const JobSettings& settings) {
    settings_ = settings;
    update();
}

SectionMetrics WatermarkPreview::Page() {
    return SectionMetricsOf({.BottomMargin = kBottomMargin,
                             .TopMargin = kTopMargin,
                             .HeaderDistance = kHeaderDistance,
                             .FooterDistance = kFooterDistance,
                             .PageHeight = kPageHeight,
                             .LeftMargin = kLeftMargin,
                             .RightMargin = kRightMargin,
                             .PageWidth = kPageWidth});
}

const QImage& WatermarkPreview::Picture() {
    const QString path = QString::fromStdString(settings_.PicturePath);
    // The path is remembered before the read, so neither a loaded picture nor an unreadable one is
    // read again at each repaint; only a different path starts a new read.
    if (path != picturePath_) {
        picturePath_ = path;
        QImageReader reader(path);
        picture_ = reader.read();
        washedOut_ = picture_.isNull() ? QImage() : WashedOut(picture_);
        // Cleared before the check, so that a failed read does not leave the size of the picture
        // before it.
        pictureWidth_ = pictureHeight_ = 0;
        if (!picture_.isNull()) {
            // Points at the picture's resolution, 96 dots per inch where it names none.
            const double dpiX =
                picture_.dotsPerMeterX() > 0 ? picture_.dotsPerMeterX() * 0.0254 : 96.0;
            const double dpiY =
                picture_.dotsPerMeterY() > 0 ? picture_.dotsPerMeterY() * 0.0254 : 96.0;
            // Dots per metre times 0.0254 are dots per inch. At 96 of them, 960 pixels make 960 *
            // 72 / 96 = 720 points.
            pictureWidth_ = picture_.width() * 72.0 / dpiX;
            pictureHeight_ = picture_.height() * 72.0 / dpiY;
        }
    }
    return picture_;
}

QSizeF WatermarkPreview::WatermarkSizeOnPage() const {
    const SectionMetrics page = Page();
    if (settings_.Operation == Operation::AddTextWatermark && !settings_.WatermarkText.empty()) {
        const QSizeF natural = measure_(QString::fromStdString(settings_.WatermarkText),
                                        QString::fromStdString(settings_.FontName));
        const float rotation = settings_.Layout == Layout::Diagonal ? kRotationDiagonal : 0.0f;
        const WatermarkSize size = TextWatermarkSize(natural.width(), natural.height(), rotation,
                                                     page, settings_.SizeMode);
        return {size.Width, size.Height};
    }
    if (settings_.Operation == Operation::AddPictureWatermark && !picture_.isNull()) {
        const WatermarkSize size =
            PictureWatermarkSize(pictureWidth_, pictureHeight_, page, settings_);
        return {size.Width, size.Height};
    }
    // Reached for other operations, an empty text or a picture that is not loaded; paintEvent then
    // stops after the bare page.
    return {};
}

QSize WatermarkPreview::sizeHint() const {
    return {150, heightForWidth(150)};
}

int WatermarkPreview::heightForWidth(int width) const {
    return static_cast<int>(std::lround(width * kPageHeight / kPageWidth));
}

void WatermarkPreview::paintEvent(QPaintEvent*) {
    if (settings_.Operation == Operation::AddPictureWatermark) {
        // Has to come before WatermarkSizeOnPage, which is const and takes the picture and its
        // size as they stand.
        Picture();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The page, as large as the widget allows.
    const double scale = std::min((width() - 2.0) / kPageWidth, (height() - 2.0) / kPageHeight);
    // The smaller ratio keeps A4's proportions, and the 2 pixels taken off leave room for the
    // outline. A widget of 150 by 212 gives min(148 / 595.3, 210 / 841.9), about 0.249 pixels a
    // point.
    const QSizeF pageSize(kPageWidth * scale, kPageHeight * scale);
    const QRectF pageRect(
        QPointF((width() - pageSize.width()) / 2, (height() - pageSize.height()) / 2), pageSize);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(pageRect);
    const QRectF margins(pageRect.left() + kLeftMargin * scale, pageRect.top() + kTopMargin * scale,
                         (kPageWidth - kLeftMargin - kRightMargin) * scale,
                         (kPageHeight - kTopMargin - kBottomMargin) * scale);
    painter.setPen(QPen(QColor(0xD0, 0xD0, 0xD0), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(margins);

    const QSizeF size = WatermarkSizeOnPage();
    if (size.isEmpty()) {
        return;
    }
    // Centred on the margins, as the documents' watermarks are.
    painter.translate(margins.center());
    if (settings_.Operation == Operation::AddTextWatermark) {
        const QString text = QString::fromStdString(settings_.WatermarkText);
        QFont font(QString::fromStdString(settings_.FontName));
        font.setPointSizeF(100);
        QPainterPath path;
        // With the baseline at the ascent, the font's box runs from 0 down to ascent plus descent,
        // the same box that naturalHeight measures.
        path.addText(0, QFontMetricsF(font).ascent(), font, text);
        const QFontMetricsF metrics(font);
        // At least 1, because the scaling below divides by it.
        const double naturalWidth = std::max(1.0, metrics.horizontalAdvance(text));
        const double naturalHeight = std::max(1.0, metrics.ascent() + metrics.descent());
        // The path meets these transforms in reverse order: it is centred on the origin, stretched
        // to the wanted size, then turned about the centre of the margins. Stretching after the
        // turn would skew the letters. Qt turns clockwise, so 315 degrees makes the text rise to
        // the right.
        painter.rotate(settings_.Layout == Layout::Diagonal ? kRotationDiagonal : 0.0);
        painter.scale(size.width() * scale / naturalWidth, size.height() * scale / naturalHeight);
        painter.translate(-naturalWidth / 2, -naturalHeight / 2);
        QColor colour = FromColorValue(settings_.TextColor);
        if (settings_.SemiTransparent) {
            colour.setAlphaF(0.5);
        }
        painter.setPen(Qt::NoPen);
        painter.fillPath(path, colour);
        return;
    }
    // The origin is already the centre of the margins, so half the size to the left and above
    // centres the picture.
    const QRectF target(-size.width() * scale / 2, -size.height() * scale / 2, size.width() * scale,
                        size.height() * scale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, settings_.Washout ? washedOut_ : picture_);
}

}  // namespace inkveil::app
