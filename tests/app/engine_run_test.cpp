// One complete run started from the window over real .docx files, with the built-in engine
// that a default build drives.
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <QImage>

#include "engine/builtin_engine.h"
#include "engine/package/package.h"
#include "engine/text/text_measure.h"
#include "watermark/document_pass.h"
#include "window_fixture.h"

namespace inkveil::testing {
namespace {

// Runs the window with the real built-in engine in place of a recording one, then opens the
// resulting files again to see what was written.
class EngineRunTest : public WindowTest {
  protected:
    // engine_ already exists here, because member initialisers run before the constructor body.
    // The window's side gets a plain pointer; the fixture keeps ownership.
    EngineRunTest() { windowFactory_ = engine_.get(); }

    // The path may name a subfolder, which is created first. QFile::copy does not overwrite, so a
    // name can be used again only after its file has been removed.
    QString CopySample(const QString& relativePath) {
        const QString path = folder_.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(QFile::copy(QStringLiteral(INKVEIL_TEST_DATA "/report.docx"), path));
        // A copy takes over the permissions of its source, so it is made writable in case the
        // sample is read-only.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    static QByteArray Digest(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    // The shapes of the first section's primary header, as a fresh engine reads the file.
    std::vector<int> HeaderShapeTypes(const QString& path) {
        // A new application reads the file from disk, so the result cannot come from anything the
        // run still held in memory. Sections, headers and shapes are counted from 1.
        const auto application = engine_->Create(word::kWordProgId);
        const auto document = application->Documents()->Open(path.toStdString(), "");
        const auto shapes = document->Sections()->Item(1)->Headers()->Item(1)->Shapes();
        std::vector<int> types;
        for (int i = 1; i <= shapes->Count(); ++i) {
            types.push_back(shapes->Item(i)->Type());
        }
        // Closed without saving, so that looking at a document does not change it.
        document->Close(false);
        application->Quit();
        return types;
    }

    std::unique_ptr<word::ApplicationFactory> engine_ = engine::MakeBuiltinEngineFactory();
};

TEST_F(EngineRunTest, TextWatermarkGoesIntoEveryDocumentAndAFailureIsLogged) {
    const QString first = CopySample(QStringLiteral("报告一.docx"));
    const QString second = CopySample(QStringLiteral("子目录/report two.docx"));
    QFile::setPermissions(second, QFile::ReadOwner);  // read-only: unlocked by the run
    // Read back and not taken from the flags just set, because Qt may report further bits, such as
    // those of the current user.
    const QFile::Permissions locked = QFile::permissions(second);
    const QString broken = folder_.filePath(QStringLiteral("broken.docx"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The enclosing block closes the file, so the text is on disk before the run reads it.
        file.write("not a document");
    }
    const QByteArray before = Digest(first);

    ShowWindow();
    // The broken file stands between the two good ones, so the success of the last shows that the
    // run continues after a failure.
    DropFiles({first, broken, second});
    QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
    Control<QComboBox>("CmbText").setCurrentIndex(3);  // "保密"
    QTest::mouseClick(&Control<QWidget>("CmdDo"), Qt::LeftButton);
    WaitForRunEnd();

    // Comparing the whole list also shows that there was exactly one message.
    EXPECT_EQ(dialogs_.Informed, QStringList{QStringLiteral("处理完毕！\n成功 2 个，失败 1 个")});
    EXPECT_EQ(dialogs_.Asked.size(), 1);
    EXPECT_EQ(Control<QLabel>("lblProcessing").text(), QStringLiteral("处理完毕！"));
    EXPECT_NE(Digest(first), before);
    for (const QString& processed : {first, second}) {
        SCOPED_TRACE(processed.toStdString());
        // The list has a single entry: one text watermark in the header, neither missing nor added
        // twice.
        EXPECT_EQ(HeaderShapeTypes(processed), std::vector<int>{word::msoTextEffect});
    }
    // Read-only again afterwards, as it was before the run (whether the process may write to
    // it says nothing: root may write to any file).
    EXPECT_EQ(QFile::permissions(second), locked);
    EXPECT_FALSE(QFile::permissions(second) & QFile::WriteOwner);

    QFile log(Control<QLineEdit>("txtLog").text());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Lines end in CR LF, so splitting leaves an empty piece after the last one, which is dropped.
    // One line remains for the one failure; the two successes leave none.
    const QStringList lines =
        QString::fromLocal8Bit(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("处理") + QDir::toNativeSeparators(broken) +
                                       QStringLiteral("处错：")))
        << lines.first().toStdString();
}

TEST_F(EngineRunTest, ParallelRunGivesTheLogInListOrderAndCountsEveryDocument) {
    // With four jobs the documents may finish in another order than they were listed, which gives
    // the order check below its point.
    options_.Jobs = 4;
    QStringList paths;
    QStringList broken;
    for (int i = 0; i < 24; ++i) {
        // True for 3, 10 and 17 among the 24 documents: 3 broken files and 21 good ones, the
        // numbers expected in the closing message.
        if (i % 7 == 3) {
            const QString path = folder_.filePath(QStringLiteral("broken%1.docx").arg(i));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a document");
            paths << path;
            broken << path;
        } else {
            paths << CopySample(QStringLiteral("doc%1.docx").arg(i));
        }
    }
    ShowWindow();
    DropFiles(paths);
    QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
    QTest::mouseClick(&Control<QWidget>("CmdDo"), Qt::LeftButton);
    WaitForRunEnd();

    EXPECT_EQ(dialogs_.Informed, QStringList{QStringLiteral("处理完毕！\n成功 21 个，失败 3 个")});
    QFile log(Control<QLineEdit>("txtLog").text());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromLocal8Bit(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Stops the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(lines.size(), broken.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The broken paths were collected in list order, so line i of the log must name the broken
        // file i, whichever job met it first.
        EXPECT_TRUE(lines[i].contains(QStringLiteral("处理") + QDir::toNativeSeparators(broken[i]) +
                                      QStringLiteral("处错：")))
            << lines[i].toStdString();
    }
    // Each good document is opened again, so a success that was counted but not written to its
    // file would show up here.
    for (const QString& path : paths) {
        if (!broken.contains(path)) {
            EXPECT_EQ(HeaderShapeTypes(path), std::vector<int>{word::msoTextEffect});
        }
    }
}

// A first start without any stored setting: the watermark comes out silver, as the swatch shows.
TEST_F(EngineRunTest, AFreshStartGivesSilverWatermarks) {
    const QString path = CopySample(QStringLiteral("银色.docx"));
    ShowWindow();
    DropFiles({path});
    // The text option is selected but no colour is chosen, so the default has to reach the
    // document by itself.
    QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
    QTest::mouseClick(&Control<QWidget>("CmdDo"), Qt::LeftButton);
    WaitForRunEnd();
    ASSERT_EQ(dialogs_.Informed, QStringList{QStringLiteral("处理完毕！\n成功 1 个，失败 0 个")});
    // Looks at the stored XML of the package directly, without going through the engine's object
    // model.
    const auto package = engine::Package::Open(path.toStdString());
    int silver = 0;
    for (const std::string& part : package->PartNames()) {
        if (part.find("word/header") != std::string::npos &&
            part.find("_rels") == std::string::npos) {
            const std::string xml = package->StoredBytes(part);
            // Counts header parts and not shapes: a part with several silver fills still adds 1.
            silver += xml.find("fillcolor=\"#C0C0C0\"") != std::string::npos ? 1 : 0;
        }
    }
    EXPECT_GT(silver, 0);
}

// What the preview shows is what the documents get: the sizes the preview draws with are those
// the engine gives the watermarks of a real document.
TEST_F(EngineRunTest, ThePreviewsSizesAreTheDocumentsSizes) {
    QImage image(300, 120, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // 3780 dots per metre times 0.0254 is about 96 dots per inch. At 72 points per inch, 300
    // pixels then make 225 points and 120 pixels make 90, the natural size used for the expected
    // value below.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    const QString picture = folder_.filePath(QStringLiteral("徽标.png"));
    ASSERT_TRUE(image.save(picture));
    struct Case {
        Operation operation;
        int scale;
        const char* percent;
        Layout layout;
        int size;
    };
    // The percentage is filled in just for the custom scale, and the last number selects the text
    // size mode. The two text cases differ in layout as well as in size mode.
    const Case cases[] = {
        {Operation::AddPictureWatermark, kScaleAuto, "", Layout::Diagonal, 0},
        {Operation::AddPictureWatermark, kScalePageSize, "", Layout::Diagonal, 0},
        {Operation::AddPictureWatermark, 3, "", Layout::Diagonal, 0},
        {Operation::AddPictureWatermark, kScaleCustom, "40", Layout::Diagonal, 0},
        {Operation::AddTextWatermark, 0, "", Layout::Diagonal, 0},
        {Operation::AddTextWatermark, 0, "", Layout::Horizontal, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.operation) * 100 + c.scale * 10 + c.size);
        // The name is the same in each round, which works because the file is removed at the end
        // of the loop.
        const QString path = CopySample(QStringLiteral("size.docx"));
        JobSettings settings;
        settings.Operation = c.operation;
        settings.PicturePath = picture.toStdString();
        settings.ScaleChoice = c.scale;
        settings.ScalePercent = c.percent;
        settings.Layout = c.layout;
        settings.SizeMode = static_cast<TextSize>(c.size);
        settings.WatermarkText = "内部资料";
        settings.FontName = "Noto Sans CJK SC";
        {
            const auto application = engine_->Create(word::kWordProgId);
            const auto document = application->Documents()->Open(path.toStdString(), "");
            // Applies the watermark straight to the document, without the window, and saves it on
            // closing. The sizes below are then read from the saved file by a second application.
            ApplyOperation(*application, *document, settings);
            document->Close(true);
        }
        const auto application = engine_->Create(word::kWordProgId);
        const auto document = application->Documents()->Open(path.toStdString(), "");
        const auto section = document->Sections()->Item(1);
        // Measured from the section whose header holds the shape, so both sides of the comparison
        // start from the same page.
        const SectionMetrics metrics = MeasureSection(*section->PageSetup());
        const auto shape = section->Headers()->Item(1)->Shapes()->Item(1);
        WatermarkSize expected;
        if (c.operation == Operation::AddPictureWatermark) {
            expected = PictureWatermarkSize(225, 90, metrics, settings);  // 300 by 120 at 96 dpi
        } else {
            const auto natural =
                engine::MeasureText(settings.WatermarkText, settings.FontName, 1, false, false);
            expected = TextWatermarkSize(natural.Width, 1, c.layout == Layout::Diagonal ? 315 : 0,
                                         metrics, static_cast<TextSize>(c.size));
        }
        // Half a point either way is accepted: for an expected 225, a width of 225.4 passes and
        // 226 fails.
        EXPECT_NEAR(shape->Width(), expected.Width, 0.5);
        EXPECT_NEAR(shape->Height(), expected.Height, 0.5);
        document->Close(false);
        application->Quit();
        QFile::remove(path);
    }
}

}  // namespace
}  // namespace inkveil::testing
