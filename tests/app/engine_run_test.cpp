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

#include "engine/builtin_engine.h"
#include "window_fixture.h"

namespace inkveil::app::testing {
namespace {

class EngineRunTest : public WindowTest {
  protected:
    EngineRunTest() { windowFactory_ = engine_.get(); }

    QString CopySample(const QString& relativePath) {
        const QString path = folder_.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(QFile::copy(QStringLiteral(INKVEIL_TEST_DATA "/report.docx"), path));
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
        const auto application = engine_->Create(word::kWordProgId);
        const auto document = application->Documents()->Open(path.toStdString(), "");
        const auto shapes = document->Sections()->Item(1)->Headers()->Item(1)->Shapes();
        std::vector<int> types;
        for (int i = 1; i <= shapes->Count(); ++i) {
            types.push_back(shapes->Item(i)->Type());
        }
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
    const QString broken = folder_.filePath(QStringLiteral("broken.docx"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a document");
    }
    const QByteArray before = Digest(first);

    ShowWindow();
    DropFiles({first, broken, second});
    QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
    Control<QComboBox>("CmbText").setCurrentIndex(3);  // "保密"
    QTest::mouseClick(&Control<QWidget>("CmdDo"), Qt::LeftButton);
    WaitForRunEnd();

    EXPECT_EQ(dialogs_.Informed, QStringList{QStringLiteral("处理完毕！\n成功 2 个，失败 1 个")});
    EXPECT_EQ(dialogs_.Asked.size(), 1);
    EXPECT_EQ(Control<QLabel>("lblProcessing").text(), QStringLiteral("处理完毕！"));
    EXPECT_NE(Digest(first), before);
    for (const QString& processed : {first, second}) {
        SCOPED_TRACE(processed.toStdString());
        EXPECT_EQ(HeaderShapeTypes(processed), std::vector<int>{word::msoTextEffect});
    }
    EXPECT_TRUE(QFileInfo(second).isWritable());

    QFile log(Control<QLineEdit>("txtLog").text());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromLocal8Bit(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("处理") + QDir::toNativeSeparators(broken) +
                                       QStringLiteral("处错：")))
        << lines.first().toStdString();
}

TEST_F(EngineRunTest, ParallelRunGivesTheLogInListOrderAndCountsEveryDocument) {
    options_.Jobs = 4;
    QStringList paths;
    QStringList broken;
    for (int i = 0; i < 24; ++i) {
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
    ASSERT_EQ(lines.size(), broken.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].contains(QStringLiteral("处理") + QDir::toNativeSeparators(broken[i]) +
                                      QStringLiteral("处错：")))
            << lines[i].toStdString();
    }
    for (const QString& path : paths) {
        if (!broken.contains(path)) {
            EXPECT_EQ(HeaderShapeTypes(path), std::vector<int>{word::msoTextEffect});
        }
    }
}

}  // namespace
}  // namespace inkveil::app::testing
