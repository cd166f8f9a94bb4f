// The colour, picture and log-file choosers, and the log switch.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/qt_translations.h"
#include "window_fixture.h"

namespace inkveil::testing {

using inkveil::app::FileChoice;
using inkveil::app::LoadQtTranslations;
using inkveil::app::QtDialogProvider;

namespace {

// Clicks the window's controls and reads the outcome from them. The dialogs are scripted: an
// answer is stored in dialogs_ before the click, and what the window asked for is recorded there.
class ChoosersTest : public WindowTest {
  protected:
    // An empty answer plays a cancelled dialog. It has to be set first, because the window asks
    // for the colour while the click is being handled.
    void ChooseColor(std::optional<QColor> answer) {
        dialogs_.ColorAnswer = answer;
        QTest::mouseClick(&Control<QToolButton>("Command2"), Qt::LeftButton);
    }
    QColor Swatch() { return Control<QWidget>("Picture1").palette().color(QPalette::Window); }
    // Creates an empty file, since a chooser test needs a path that exists and not its contents.
    // The file is closed on return.
    QString ExistingFile(const QString& name) {
        QFile file(folder_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }
};

TEST_F(ChoosersTest, ChosenColourBecomesTheSwatchAndTheTextColourWithRedInTheLowestByte) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("OptTxtWatermark"), Qt::LeftButton);
    // Until a colour is chosen: silver, shown in the swatch.
    EXPECT_EQ(window_->ReadJobRequest().settings.TextColor, 0xC0C0C0u);
    const QColor silver(0xC0, 0xC0, 0xC0);
    EXPECT_EQ(Swatch(), silver);

    // Cancelling before any choice must leave the silver default alone, in the swatch and in the
    // job settings alike.
    ChooseColor(std::nullopt);
    EXPECT_EQ(Swatch(), silver);
    EXPECT_EQ(window_->ReadJobRequest().settings.TextColor, 0xC0C0C0u);

    ChooseColor(QColor(0x12, 0x34, 0x56));
    // The dialog opens on the colour in use, here still silver because the first one was
    // cancelled.
    EXPECT_EQ(dialogs_.ColorShownFirst, silver);
    EXPECT_EQ(Swatch(), QColor(0x12, 0x34, 0x56));
    // Red 0x12 is the lowest byte, green 0x34 the next and blue 0x56 the highest, giving 0x563412.
    // Silver could not show this order, as its three bytes are equal.
    EXPECT_EQ(window_->ReadJobRequest().settings.TextColor, 0x563412u);

    // A cancel after a choice keeps that choice and does not fall back to silver.
    ChooseColor(std::nullopt);
    EXPECT_EQ(window_->ReadJobRequest().settings.TextColor, 0x563412u);
}

TEST_F(ChoosersTest, PictureChooserTakesOnlyAnExistingFile) {
    ShowWindow();
    // Selecting the picture option enables the link clicked below; without it the click does
    // nothing.
    QTest::mouseClick(&Control<QRadioButton>("OptPicWatermark"), Qt::LeftButton);
    const QString picture = ExistingFile(QStringLiteral("徽标.png"));
    auto& field = Control<QLineEdit>("txtPic");
    // A cancelled dialog, blanks, a path without a file, and a real file. The valid answer comes
    // last because the field is not reset between rounds: the first three must leave it empty.
    const QString answers[] = {QString(), QStringLiteral("   "),
                               folder_.filePath(QStringLiteral("missing.png")), picture};
    const QString expected[] = {QString(), QString(), QString(), QDir::toNativeSeparators(picture)};
    for (int i = 0; i < 4; ++i) {
        dialogs_.FileAnswers = {answers[i]};
        QTest::mouseClick(&Control<QWidget>("Label1"), Qt::LeftButton);
        EXPECT_EQ(field.text(), expected[i]) << answers[i].toStdString();
    }
    // The last question was asked while the field was still empty, so the folder offered does not
    // come from an earlier choice.
    const FileChoice& asked = dialogs_.FileChoices.back();
    EXPECT_EQ(asked.Title, QStringLiteral("水印图像"));
    EXPECT_TRUE(asked.MustExist);
    EXPECT_EQ(asked.Folder, folder_.path());
    EXPECT_EQ(asked.Filter,
              QStringLiteral("图像文件|*.jpg;*.bmp;*.jpeg;*.png;*.wmf;*.emf;*.gif;*.tif"));
}

TEST_F(ChoosersTest, PictureLinkDoesNothingWhileDisabled) {
    ShowWindow();
    // The picture option has not been selected, so the link is disabled; a click that got through
    // would leave an entry in FileChoices.
    QTest::mouseClick(&Control<QWidget>("Label1"), Qt::LeftButton);
    EXPECT_TRUE(dialogs_.FileChoices.empty());
}

TEST_F(ChoosersTest, LogChooserKeepsThePathWhenCancelled) {
    ShowWindow();
    auto& field = Control<QLineEdit>("txtLog");
    const QString defaultPath = field.text();
    // No answer has been scripted yet, which plays a cancelled dialog.
    QTest::mouseClick(&Control<QWidget>("Command1"), Qt::LeftButton);
    EXPECT_EQ(field.text(), defaultPath);
    // Refers into the recorded list, so it is read before the second click adds another entry.
    const FileChoice& asked = dialogs_.FileChoices.back();
    EXPECT_EQ(asked.Title, QStringLiteral("处理日志"));
    EXPECT_EQ(asked.FileName, QStringLiteral("Zephrel.log"));
    EXPECT_EQ(asked.Filter, QStringLiteral("处理日志(*.log)|*.log"));
    EXPECT_FALSE(asked.MustExist);  // a new log file may be named

    const QString chosen = folder_.filePath(QStringLiteral("新日志.log"));
    dialogs_.FileAnswers = {chosen};
    QTest::mouseClick(&Control<QWidget>("Command1"), Qt::LeftButton);
    EXPECT_EQ(field.text(), QDir::toNativeSeparators(chosen));
}

TEST_F(ChoosersTest, LogSwitchCannotBeCleared) {
    ShowWindow();
    auto& logSwitch = Control<QCheckBox>("Check1");
    // This click would clear an ordinary checked box.
    QTest::mouseClick(&logSwitch, Qt::LeftButton);
    EXPECT_TRUE(logSwitch.isChecked());
}

TEST_F(ChoosersTest, ExitButtonClosesTheWindowAndStoresTheSettings) {
    ShowWindow();
    QTest::mouseClick(&Control<QRadioButton>("OptNoWatermark"), Qt::LeftButton);
    QTest::mouseClick(&Control<QWidget>("CmdExit"), Qt::LeftButton);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(Stored("CMD"), "0");
}

// The system's own message boxes, answered by closing the modal box.
TEST(QtDialogs, MessageBoxesAreCaptionedWithTheTitleAndCarryTheirIcon) {
    // The real provider, not the scripted one, so actual message boxes open here.
    QtDialogProvider dialogs;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    const auto answer = [&](QMessageBox::StandardButton button) {
        // The message box blocks its caller in an event loop of its own, so the click is queued
        // beforehand and runs inside that loop. The button is captured by value because the timer
        // fires after answer has returned.
        QTimer::singleShot(0, [&, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            icon = box->icon();
            text = box->text();
            box->button(button)->click();
        });
    };
    answer(QMessageBox::Ok);
    dialogs.Inform(nullptr, QStringLiteral("处理完毕！"));
    EXPECT_EQ(caption, QStringLiteral("Inkveil"));
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(text, QStringLiteral("处理完毕！"));

    // One call of answer serves one box, so it is repeated before each question.
    answer(QMessageBox::Ok);
    EXPECT_TRUE(dialogs.Ask(nullptr, QStringLiteral("是否查看日志文件？")));
    EXPECT_EQ(icon, QMessageBox::Question);
    answer(QMessageBox::Cancel);
    EXPECT_FALSE(dialogs.Ask(nullptr, QStringLiteral("是否查看日志文件？")));
}

// Under a Chinese locale Qt's own buttons and dialogs speak Chinese; under one Qt has no
// translation for, they stay as they are.
TEST(QtDialogs, QtsOwnTextsFollowTheLocale) {
    const auto chinese = LoadQtTranslations(QLocale(QLocale::Chinese, QLocale::China));
    ASSERT_NE(chinese, nullptr) << "Qt's translations (qt6-translations-l10n) are missing";
    QApplication::installTranslator(chinese.get());
    // Built after the translator is installed, so that the button texts are looked up in it.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Inkveil"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    QFileDialog files(nullptr, QString(), QString());
    // A native dialog would bring the system's labels and not Qt's.
    files.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(files.labelText(QFileDialog::FileType), QStringLiteral("文件类型："));
    // The translator is global to the application; it is taken out again so that later tests see
    // the untranslated texts.
    QApplication::removeTranslator(chinese.get());

    // Null is the answer for a language without translations, so a caller has to check before
    // installing the result.
    EXPECT_EQ(LoadQtTranslations(QLocale(QLocale::Esperanto)), nullptr);
}

}  // namespace
}  // namespace inkveil::testing
