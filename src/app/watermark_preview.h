// The drawn page beside the settings: an A4 page with its margins and the watermark as the
// settings make it, sized by the code that sizes the documents' watermarks.
#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>

#include "watermark/document_pass.h"
#include "watermark/job_settings.h"

namespace inkveil::app {

class WatermarkPreview : public QWidget {
    Q_OBJECT

  public:
    // The natural box, in points, of text set in family at one point, as the engine measures
    // WordArt.
    using TextMeasure = std::function<QSizeF(const QString& text, const QString& family)>;

    explicit WatermarkPreview(QWidget* parent = nullptr);

    // Without one, Qt's font metrics measure.
    void SetTextMeasure(TextMeasure measure);
    // Draws the watermark these settings make; an operation other than the two watermarks
    // shows the bare page.
    void SetSettings(const JobSettings& settings);

    // The page drawn: A4 with Word's default margins, in points.
    static SectionMetrics Page();
    // The watermark's size on the page, in points; empty when none is drawn.
    QSizeF WatermarkSizeOnPage() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const QImage& Picture();

    TextMeasure measure_;
    JobSettings settings_;
    QString picturePath_;
    QImage picture_;
    QImage washedOut_;         // the picture as its washout shows it
    double pictureWidth_ = 0;  // points
    double pictureHeight_ = 0;
};

}  // namespace inkveil::app
