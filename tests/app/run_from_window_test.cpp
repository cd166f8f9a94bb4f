// A run started from the window with the start button.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include "window_fixture.h"

namespace inkveil::app::testing {
namespace {

class RunFromWindowTest : public WindowTest {
  protected:
    // A document file on disk that the recording word processor can open, dropped onto the
    // list; the list holds it, and the run opens it, by its path with the system's separators.
    std::string AddDocument(const QString& name) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        recorder_.Documents[QDir::toNativeSeparators(path).toStdString()] = fake::FakeDocument{};
        DropFiles({path});
        return QDir::toNativeSeparators(path).toStdString();
    }
    void Start() { QTest::mouseClick(&Control<QWidget>("CmdDo"), Qt::LeftButton); }
};

TEST_F(RunFromWindowTest, TextWatermarkRunProcessesEveryDocumentWithTheWindowsSettings) {
    ShowWindow();
    const std::string first = AddDocument(QStringLiteral("报告.docx"));
    const std::string second = AddDocument(QStringLiteral("second.doc"));
    QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
    Control<QComboBox>("CmbText").setCurrentIndex(3);
    QTest::mouseClick(&Control<QRadioButton>("OptTxtStyleH"), Qt::LeftButton);
    const int instancesBefore = recorder_.InstancesCreated;
    EXPECT_EQ(Control<QLabel>("lblInput").text(), QStringLiteral("待处理文件2项"));

    Start();

    EXPECT_EQ(recorder_.InstancesCreated, instancesBefore + 1);
    EXPECT_EQ(recorder_.CountOf("Documents.Open(" + first + ", )"), 1);
    EXPECT_EQ(recorder_.CountOf("Documents.Open(" + second + ", )"), 1);
    EXPECT_TRUE(recorder_.Documents[first].Saved);
    EXPECT_TRUE(recorder_.Documents[second].Saved);
    const auto watermark = std::find_if(
        recorder_.Calls.begin(), recorder_.Calls.end(),
        [](const std::string& call) { return call.find("AddTextEffect(") != std::string::npos; });
    ASSERT_NE(watermark, recorder_.Calls.end());
    EXPECT_NE(watermark->find("保密"), std::string::npos) << *watermark;
    EXPECT_EQ(recorder_.CountOf("ShapeRange.Rotation = 315"), 0);  // horizontal was chosen

    EXPECT_EQ(dialogs_.Informed, QStringList{QStringLiteral("处理完毕！")});
    EXPECT_TRUE(dialogs_.Asked.isEmpty());
    EXPECT_EQ(Control<QLabel>("lblProcessing").text(), QStringLiteral("处理完毕！"));
    EXPECT_TRUE(Control<QWidget>("CmdDo").isEnabled());
    EXPECT_TRUE(Control<QWidget>("txtLog").isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(QFile::exists(Control<QLineEdit>("txtLog").text()));
}

TEST_F(RunFromWindowTest, FailedDocumentIsLoggedAndTheLogIsOffered) {
    ShowWindow();
    const std::string good = AddDocument(QStringLiteral("good.docx"));
    DropFiles({folder_.filePath(QStringLiteral("gone.docx"))});
    QTest::mouseClick(&Control<QRadioButton>("OptNoWatermark"), Qt::LeftButton);

    Start();

    EXPECT_TRUE(recorder_.Documents[good].Saved);
    QFile log(Control<QLineEdit>("txtLog").text());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is in the system's code page.
    const QString line = QString::fromLocal8Bit(log.readAll());
    EXPECT_TRUE(
        line.contains(QStringLiteral("处理") +
                      QDir::toNativeSeparators(folder_.filePath(QStringLiteral("gone.docx"))) +
                      QStringLiteral("处错：")))
        << line.toStdString();
    EXPECT_EQ(line.count(QStringLiteral("\r\n")), 1);
    EXPECT_EQ(dialogs_.Asked.size(), 1);
    EXPECT_TRUE(dialogs_.Asked.first().endsWith(QStringLiteral("是否查看日志文件？")));
}

TEST_F(RunFromWindowTest, IncompleteSettingsAreReportedAndNothingStarts) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("optDeletePic"), Qt::LeftButton);
    const int instancesBefore = recorder_.InstancesCreated;
    Start();
    EXPECT_EQ(dialogs_.Informed, QStringList{QStringLiteral("没有需要处理的文档！")});

    AddDocument(QStringLiteral("a.doc"));
    Control<QLineEdit>("txtHeight").setText(QStringLiteral("2"));
    QTest::mouseClick(&Control<QRadioButton>("OptPicWatermark"), Qt::LeftButton);
    QTest::mouseClick(&Control<QRadioButton>("optDeletePic"), Qt::LeftButton);
    Start();
    EXPECT_EQ(dialogs_.Informed.last(), QStringLiteral("请输入要删除的图片的宽度是多少厘米？"));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("txtWidth"));

    QTest::mouseClick(&Control<QRadioButton>("OptPicWatermark"), Qt::LeftButton);
    Start();
    EXPECT_EQ(dialogs_.Informed.last(), QStringLiteral("请选择图片！"));
    EXPECT_EQ(dialogs_.FileChoices.size(), 1u);  // the picture chooser opened
    EXPECT_EQ(recorder_.InstancesCreated, instancesBefore);
}

TEST_F(RunFromWindowTest, ListCommandsWorkOnTheListTheRunReads) {
    ShowWindow();
    const std::string first = AddDocument(QStringLiteral("one.docx"));
    const std::string second = AddDocument(QStringLiteral("two.docx"));
    auto& list = Control<QTreeWidget>("ListView2");
    list.setCurrentItem(list.topLevelItem(0));
    QTest::mouseClick(&Control<QWidget>("CmdFileOp_2"), Qt::LeftButton);  // remove the selected
    EXPECT_EQ(Control<QLabel>("lblInput").text(), QStringLiteral("待处理文件1项"));

    QTest::mouseClick(&Control<QRadioButton>("OptNoWatermark"), Qt::LeftButton);
    Start();
    EXPECT_EQ(recorder_.CountOf("Documents.Open(" + first + ", )"), 0);
    EXPECT_EQ(recorder_.CountOf("Documents.Open(" + second + ", )"), 1);
}

TEST_F(RunFromWindowTest, ScaleAndSizesReachTheRunAsTheirTexts) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("OptPicWatermark"), Qt::LeftButton);
    Control<QComboBox>("CmbScale").setCurrentIndex(7);
    Control<QLineEdit>("txtPercent").setText(QStringLiteral("80"));
    Control<QLineEdit>("txtHeight").setText(QStringLiteral("2.5"));
    Control<QLineEdit>("txtWidth").setText(QStringLiteral("3"));
    const JobRequest request = window_->ReadJobRequest();
    EXPECT_EQ(request.settings.Operation, Operation::PictureWatermark);
    EXPECT_EQ(request.settings.ScaleChoice, 7);
    EXPECT_EQ(request.ScaleText, "自定义");
    EXPECT_EQ(request.settings.ScalePercent, "80");
    EXPECT_EQ(request.DeleteHeightText, "2.5");
    EXPECT_EQ(request.DeleteWidthText, "3");
    EXPECT_TRUE(request.settings.Washout);
    EXPECT_EQ(request.settings.Layout, Layout::Diagonal);
    EXPECT_EQ(request.settings.LogPath, Control<QLineEdit>("txtLog").text().toStdString());
}

}  // namespace
}  // namespace inkveil::app::testing
