// The preview beside the settings, drawn offscreen and compared pixel by pixel.
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "app/watermark_preview.h"
#include "window_fixture.h"

namespace inkveil::testing {

using inkveil::app::WatermarkPreview;

namespace {

// Where the preview shows ink of one colour, and how much.
struct Ink {
    // Smallest rectangle around all matching pixels. It stays null, with width 0, while none
    // matches.
    QRect Box;
    int Pixels = 0;
};

class PreviewTest : public WindowTest {
  protected:
    // Pending events run first, so that changes still queued from the last setting reach the
    // image. The fixed format makes two results comparable with ==.
    QImage Drawn() {
        QApplication::processEvents();
        return Control<QWidget>("picPreview")
            .grab()
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // Pixels close to colour.
    static Ink InkOf(const QImage& image, QColor colour) {
        Ink ink;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Each channel may be up to 39 off. For kRed, green and blue may thus reach 55,
                // which lets slightly blended edges count but not the pale ones.
                if (std::abs(pixel.red() - colour.red()) < 40 &&
                    std::abs(pixel.green() - colour.green()) < 40 &&
                    std::abs(pixel.blue() - colour.blue()) < 40) {
                    ink.Box |= QRect(x, y, 1, 1);
                    ++ink.Pixels;
                }
            }
        }
        return ink;
    }

    void ChooseTextWatermarkInRed() {
        QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
        // The answer must be there before the click on Command2, which asks for the colour while
        // the click is handled. The operation comes before both, because it enables Command2.
        dialogs_.ColorAnswer = QColor(0xE0, 0x10, 0x10);
        QTest::mouseClick(&Control<QWidget>("Command2"), Qt::LeftButton);
        Control<QWidget>("ChkTransparent").setProperty("checked", false);
    }

    QString Picture(const QString& name, QColor colour) {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(colour);
        // 3780 dots per metre times 0.0254 is about 96 per inch, so the picture's natural size is
        // about 2.08 by 1.04 inches. Without a set resolution the 100% scale would have no fixed
        // meaning.
        image.setDotsPerMeterX(3780);  // 96 dots per inch
        image.setDotsPerMeterY(3780);
        const QString path = folder_.filePath(name);
        // EXPECT instead of ASSERT, since a googletest ASSERT can only stand in a function that
        // returns void.
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

const QColor kRed(0xE0, 0x10, 0x10);

TEST_F(PreviewTest, TextWatermarkFollowsTextColourSizeAndLayout) {
    ShowWindow();
    const QImage bare = Drawn();
    // If equal settings could draw different images, the EXPECT_NE checks below would prove
    // nothing.
    EXPECT_EQ(Drawn(), bare);  // the same settings draw the same page

    QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
    const QImage silver = Drawn();
    EXPECT_NE(silver, bare);
    ChooseTextWatermarkInRed();
    const QImage red = Drawn();
    const Ink diagonal = InkOf(red, kRed);
    ASSERT_GT(diagonal.Pixels, 50);
    // The page itself must hold no red, or the ink counted above could come from something other
    // than the watermark.
    EXPECT_EQ(InkOf(silver, kRed).Pixels, 0);
    // Diagonal across the margins: about as high as it is wide, centred on the page.
    EXPECT_GT(diagonal.Box.height(), diagonal.Box.width() / 2);
    EXPECT_NEAR(diagonal.Box.center().x(), red.width() / 2, red.width() / 10);

    Control<QComboBox>("CmbText").setCurrentText(QStringLiteral("样本"));
    const QImage otherText = Drawn();
    EXPECT_NE(otherText, red);

    QTest::mouseClick(&Control<QRadioButton>("OptTxtStyleH"), Qt::LeftButton);
    const Ink horizontal = InkOf(Drawn(), kRed);
    EXPECT_GT(horizontal.Box.width(), 3 * horizontal.Box.height());

    Control<QComboBox>("CmbSize").setCurrentIndex(2);  // a quarter of the page
    const Ink quarter = InkOf(Drawn(), kRed);
    EXPECT_LT(quarter.Box.width(), horizontal.Box.width() * 2 / 3);

    // Half transparent: lighter than the colour itself.
    Control<QWidget>("ChkTransparent").setProperty("checked", true);
    // Half of kRed over white has a green of about 135, which is 119 away from 16 and far outside
    // the tolerance.
    EXPECT_EQ(InkOf(Drawn(), kRed).Pixels, 0);
}

TEST_F(PreviewTest, PictureWatermarkFollowsThePictureItsScaleAndWashout) {
    const QColor blue(0x10, 0x20, 0xC0);
    const QString first = Picture(QStringLiteral("蓝.png"), blue);
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("OptPicWatermark"), Qt::LeftButton);
    dialogs_.FileAnswers = {first};
    QTest::mouseClick(&Control<QWidget>("Label1"), Qt::LeftButton);
    // Washout changes the colours, so it must be off for as long as the ink is found by the plain
    // blue.
    Control<QWidget>("Check2").setProperty("checked", false);

    auto& scale = Control<QComboBox>("CmbScale");
    const Ink automatic = InkOf(Drawn(), blue);
    ASSERT_GT(automatic.Pixels, 50);
    scale.setCurrentIndex(5);  // 100%
    const Ink natural = InkOf(Drawn(), blue);
    scale.setCurrentIndex(3);  // 200%
    const Ink doubled = InkOf(Drawn(), blue);
    // The sizes are compared with each other and not with fixed numbers. The 3 pixels allow for
    // edges that fall between pixels.
    EXPECT_NEAR(doubled.Box.width(), 2 * natural.Box.width(), 3);
    EXPECT_NEAR(doubled.Box.height(), 2 * natural.Box.height(), 3);
    // Automatic: the width of the margins.
    EXPECT_GT(automatic.Box.width(), doubled.Box.width());

    scale.setCurrentIndex(7);  // custom
    Control<QLineEdit>("txtPercent").setText(QStringLiteral("50"));
    EXPECT_NEAR(InkOf(Drawn(), blue).Box.width(), natural.Box.width() / 2, 3);

    Control<QWidget>("Check2").setProperty("checked", true);  // washed out: no longer the blue
    const QImage washed = Drawn();
    EXPECT_EQ(InkOf(washed, blue).Pixels, 0);
    // This colour is 181, 184, 234. Its red is 165 away from the blue's 16, so no pixel can count
    // for both checks.
    EXPECT_GT(InkOf(washed, QColor(0xB5, 0xB8, 0xEA)).Pixels, 50);

    const QString second = Picture(QStringLiteral("红.png"), kRed);
    dialogs_.FileAnswers = {second};
    QTest::mouseClick(&Control<QWidget>("Label1"), Qt::LeftButton);
    // Washout is still on, so only the new picture can make the difference.
    EXPECT_NE(Drawn(), washed);
}

// The page is drawn with the sizes of the document code for a page of Word's A4 design.
TEST(WatermarkPreview, SizesTheWatermarkAsTheDocumentsAreSized) {
    // The widget is never shown, as its watermark size can be asked for without drawing.
    WatermarkPreview preview;
    // A fixed measure of 4 by 1 takes the installed fonts out of the result. The same two numbers
    // go into TextWatermarkSize() below.
    preview.SetTextMeasure([](const QString&, const QString&) { return QSizeF(4, 1); });
    JobSettings settings;
    settings.Operation = Operation::AddTextWatermark;
    settings.Layout = Layout::Horizontal;
    preview.SetSettings(settings);
    const SectionMetrics page = WatermarkPreview::Page();
    const WatermarkSize expected = TextWatermarkSize(4, 1, 0, page, TextSize::WholePage);
    EXPECT_DOUBLE_EQ(preview.WatermarkSizeOnPage().width(), expected.Width);
    EXPECT_DOUBLE_EQ(preview.WatermarkSizeOnPage().height(), expected.Height);
    settings.Operation = Operation::RemoveWatermarks;
    preview.SetSettings(settings);
    // The second SetSettings() must also clear the size that the text watermark left behind.
    EXPECT_TRUE(preview.WatermarkSizeOnPage().isEmpty());
}

}  // namespace
}  // namespace inkveil::testing
