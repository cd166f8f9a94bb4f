// What the window does while it is created, and the settings it keeps between starts.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <exception>

#include "app/application_title.h"
#include "app/default_log_path.h"
#include "app/info_panel.h"
#include "app/main_window.h"
#include "app/saved_settings.h"
#include "app/word_probe.h"
#include "filelist/widgets/document_list_view.h"
#include "filelist/widgets/file_list_commands.h"
#include "platform/registry.h"

#ifndef INKVEIL_INFO_PAGE_BASE
// A build can define its own address as a string literal. This default is a bare file name without
// a scheme, so InfoPageUrl looks for it in the program's folder.
#define INKVEIL_INFO_PAGE_BASE "inkveil-info.html"
#endif

namespace inkveil::app {

namespace {

const QString kNoWordProcessorMessage =
    QStringLiteral("本软件只能在安装了Microsoft Word的系统中运行！");

}  // namespace

// Works in three stages: defaults go into the controls, a word processor is started and asked what
// it supports, then the stored values replace the defaults. The fonts must be listed before
// RestoreOperation, since ChooseFont searches that list, and the default log path must be set
// before RestoreRemembered, which replaces it only with a path that is not blank.
bool MainWindow::StartUp() {
    setWindowTitle(kApplicationTitle);
    lblInput->setText(QString::fromUtf8(kInitialCountText));
    txtPic->clear();
    FillFontList();
    txtLog->setText(DefaultLogPath(options_.DataFolder));
    CmdDo->setEnabled(false);
    CmbText->setCurrentIndex(0);
    CmbSize->setCurrentIndex(0);
    RestoreScale();

    std::unique_ptr<word::Application> probe;
    // An exception and a null result end alike: probe stays empty, the message is shown and the
    // caller gets false.
    try {
        probe = factory_.Create(word::kWordProgId);
    } catch (const std::exception&) {
        // No word processor to drive: refused below.
    }
    if (!probe) {
        dialogs_.Inform(this, kNoWordProcessorMessage);
        return false;
    }
    const WordProbeResult found = ProbeWordProcessor(*probe, platform::LocalMachineKeyExists);
    docxSupported_ = found.DocxSupported;
    instancePerDocument_ = found.InstancePerDocument;
    // The view and the commands are both told, so that the two ways of adding documents follow the
    // same answer.
    documentView->SetDocxSupported(docxSupported_);
    fileListCommands_->SetDocxSupported(docxSupported_);
    infoPanel->Navigate(InfoPageUrl(found.PageDigit));
    // All answers have been read by now, so the instance can go. A failing Quit must not stop the
    // start-up, and reset() below releases the instance either way, before the rest of the
    // settings is restored.
    try {
        probe->Quit();
    } catch (const std::exception&) {
        // Released all the same.
    }
    probe.reset();
    RestoreRemembered();
    RestoreOperation();
    // Called directly because with no stored operation no button is checked, and the controls
    // still need the state that fits having no choice. The preview comes last, when all values are
    // in place.
    FuncGroup();
    UpdatePreview();
    return true;
}

// A family offered by several foundries is listed by Qt as "Name [foundry]"; documents know
// only the name.
static QString FamilyName(const QString& listed) {
    // For "Name [foundry]" the bracket is found at 4 and the first four characters, "Name", are
    // returned. Without " [", or without a closing bracket at the end, the name comes back
    // unchanged.
    const qsizetype bracket = listed.lastIndexOf(QStringLiteral(" ["));
    return bracket > 0 && listed.endsWith(u']') ? listed.left(bracket) : listed;
}

// The window's font is chosen by its name or, where a stand-in draws it, by the stand-in's.
void MainWindow::FillFontList() {
    // The first is the family asked for, the second the one the system really draws with. They
    // differ when the asked family is not installed and a substitute steps in.
    const QString ownFont = font().family();
    const QString drawnWith = QFontInfo(font()).family();
    int chosen = -1;
    QSet<QString> listed;
    for (const QString& qualified : QFontDatabase::families()) {
        const QString family = FamilyName(qualified);
        // The font database is asked with the name as Qt lists it, while duplicates are recognised
        // by the shortened name, so two foundries of one family give one entry.
        if (QFontDatabase::isPrivateFamily(qualified) || listed.contains(family)) {
            continue;
        }
        listed.insert(family);
        CmbFont->addItem(family);
        if (family == ownFont || (chosen < 0 && family == drawnWith)) {
            chosen = CmbFont->count() - 1;
        }
    }
    // With neither family found this is -1, which clears the selection that the list made by
    // itself when its first item was added.
    CmbFont->setCurrentIndex(chosen);
}

// The build's address is an http, https or file address, or a path taken from the program's
// folder.
QUrl MainWindow::InfoPageUrl(char pageDigit) const {
    const QString base = options_.InfoPageBase.isEmpty() ? QString::fromUtf8(INKVEIL_INFO_PAGE_BASE)
                                                         : options_.InfoPageBase;
    QUrl address(base);
    // A path such as C:/page.html parses with the one-letter scheme "c", hence the limit of two.
    // absoluteFilePath leaves an absolute path as it is and puts the folder before a relative one.
    if (address.scheme().size() < 2) {  // no scheme, or a drive letter
        address = QUrl::fromLocalFile(QDir(options_.ApplicationFolder).absoluteFilePath(base));
    }
    const QString query = QString::fromStdString(InfoPageQuery(pageDigit));
    // A query already in the address is kept: "a=1" and an own "b=2" become "a=1&b=2".
    address.setQuery(address.hasQuery() ? address.query() + u'&' + query : query);
    return address;
}

std::unique_ptr<QSettings> MainWindow::OpenSettings() const {
    if (!options_.SettingsFile.isEmpty()) {
        return std::make_unique<QSettings>(options_.SettingsFile, QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(QSettings::UserScope, kApplicationTitle, kApplicationTitle);
}

void MainWindow::StoreSettings() {
    // The store is declared before saved, which refers to it, and so outlives it. Its destructor
    // writes pending changes out at the end of the function.
    const auto store = OpenSettings();
    SavedControls saved(*store);
    // Only the chosen operation writes its own settings; values stored earlier for the others stay
    // untouched. With nothing chosen, the operation stored before remains too.
    if (OptNoWatermark->isChecked()) {
        saved.Write(settings_keys::kOperation, kCodeRemoveWatermarks);
    } else if (OptPicWatermark->isChecked()) {
        saved.Write(settings_keys::kOperation, kCodeAddPictureWatermark);
    } else if (OptTxtWatermark->isChecked()) {
        saved.Write(settings_keys::kOperation, kCodeAddTextWatermark);
        // A blank text is not written, so the last usable one stays in the store.
        if (!CmbText->currentText().trimmed().isEmpty()) {
            saved.Write(settings_keys::kWatermarkText, CmbText->currentText());
        }
        saved.Write(settings_keys::kFontIndex, CmbFont->currentIndex());
        saved.Write(settings_keys::kFontName, CmbFont->currentText());
    } else if (optDeletePic->isChecked()) {
        saved.Write(settings_keys::kOperation, kCodeDeletePictures);
        saved.Write(settings_keys::kDeleteWidth, txtWidth->text());
        saved.Write(settings_keys::kDeleteHeight, txtHeight->text());
    }
    saved.Write(settings_keys::kScaleIndex, CmbScale->currentIndex());

    saved.Write(settings_keys::kScalePercent, txtPercent->text());
    saved.Write(settings_keys::kTextColor, static_cast<int>(textColor_));
    saved.Write(settings_keys::kSizeIndex, CmbSize->currentIndex());
    saved.Write(settings_keys::kLayout, OptTxtStyleH->isChecked() ? 0 : 1);
    saved.Write(settings_keys::kPicturePath, txtPic->text());
    saved.Write(settings_keys::kLogPath, txtLog->text());
    saved.Write(settings_keys::kPictureFolder, pictureFolder_);
    saved.Write(settings_keys::kLogFolder, logFolder_);
    saved.Write(settings_keys::kFilesFolder, fileListCommands_->Folders().Files);
    saved.Write(settings_keys::kAddFolderFolder, fileListCommands_->Folders().Folder);
    saved.Write(settings_keys::kReplace, ChkReplace->isChecked() ? 1 : 0);
    saved.Write(settings_keys::kClearAllShapes, ChkClearAllShapes->isChecked() ? 1 : 0);
    saved.Write(settings_keys::kDocxFromDoc, ChkDocxFromDoc->isChecked() ? 1 : 0);
}

// What is kept whatever the operation; a value that cannot be used leaves the control as it is.
void MainWindow::RestoreRemembered() {
    const auto store = OpenSettings();
    const SavedControls saved(*store);
    txtPercent->setText(saved.Text(settings_keys::kScalePercent, txtPercent->text()));
    // The limit 0xFFFFFF allows three colour bytes with red lowest, so 255 is pure red. A
    // negative, larger or missing number leaves the colour and the swatch as they are.
    if (const auto color = saved.Number(settings_keys::kTextColor);
        color && *color >= 0 && *color <= 0xFFFFFF) {
        textColor_ = static_cast<std::uint32_t>(*color);
        SetSwatchColor(FromColorValue(textColor_));
    }
    if (const auto size = saved.Number(settings_keys::kSizeIndex);
        size && *size >= 0 && *size < CmbSize->count()) {
        CmbSize->setCurrentIndex(*size);
    }
    // An empty optional equals neither 0 nor 1, so the value is read below only when there is one.
    if (const auto layout = saved.Number(settings_keys::kLayout); layout == 0 || layout == 1) {
        (*layout == 0 ? OptTxtStyleH : OptTxtStyleR)->setChecked(true);
    }
    const QString picture = saved.Text(settings_keys::kPicturePath, QString());
    // An empty path, a folder or a picture deleted since the last start all fail this test, and
    // the field stays empty.
    if (QFileInfo(picture).isFile()) {
        txtPic->setText(picture);
    }
    const QString log = saved.Text(settings_keys::kLogPath, QString());
    // Unlike the picture, the log is not checked for existence; only a blank entry is refused,
    // which leaves the default path from StartUp.
    if (!log.trimmed().isEmpty()) {
        txtLog->setText(log);
    }
    pictureFolder_ = saved.Text(settings_keys::kPictureFolder, QString());
    logFolder_ = saved.Text(settings_keys::kLogFolder, QString());
    fileListCommands_->Folders() = {saved.Text(settings_keys::kFilesFolder, QString()),
                                    saved.Text(settings_keys::kAddFolderFolder, QString())};
    for (const auto& [key, box] : {std::pair{settings_keys::kReplace, ChkReplace},
                                   std::pair{settings_keys::kClearAllShapes, ChkClearAllShapes},
                                   std::pair{settings_keys::kDocxFromDoc, ChkDocxFromDoc}}) {
        if (const auto checked = saved.Number(key); checked == 0 || checked == 1) {
            box->setChecked(*checked == 1);
        }
    }
}

// The name wins where it is still installed; else the stored position, as it always was.
void MainWindow::ChooseFont(const QString& name, int index) {
    // A stored name that is not in the list changes nothing, and the choice made by FillFontList
    // stands. The position is used only when no name was stored, since positions shift whenever
    // fonts are installed or removed.
    const int named = name.isEmpty() ? -1 : CmbFont->findText(name, Qt::MatchExactly);
    if (named >= 0) {
        CmbFont->setCurrentIndex(named);
    } else if (name.isEmpty() && index >= 0 && index < CmbFont->count()) {
        CmbFont->setCurrentIndex(index);
    }
}

void MainWindow::RestoreScale() {
    const auto store = OpenSettings();
    const SavedControls saved(*store);
    const int index = saved.Number(settings_keys::kScaleIndex).value_or(kScaleAuto);
    if (index >= 0 && index < CmbScale->count()) {
        CmbScale->setCurrentIndex(index);
    }
    // Called directly, because setting the position that is already current emits no change signal
    // and the percent field would keep its old visibility.
    ShowPercentForCustomScale();
}

void MainWindow::RestoreOperation() {
    const auto store = OpenSettings();
    const SavedControls saved(*store);
    // Without a stored number, -1 leads to the default branch and no operation is chosen. Text and
    // font are read back only if the text watermark was the last operation stored.
    switch (saved.Number(settings_keys::kOperation).value_or(-1)) {
        case kCodeRemoveWatermarks:
            OptNoWatermark->setChecked(true);
            break;
        case kCodeAddPictureWatermark:
            OptPicWatermark->setChecked(true);
            break;
        case kCodeDeletePictures:
            // Filled first, so that the focus step of the operation sees them.
            txtWidth->setText(saved.Text(settings_keys::kDeleteWidth, txtWidth->text()));
            txtHeight->setText(saved.Text(settings_keys::kDeleteHeight, txtHeight->text()));
            optDeletePic->setChecked(true);
            break;
        case kCodeAddTextWatermark: {
            OptTxtWatermark->setChecked(true);
            // The list is editable, so a stored text that is not among its items still appears in
            // the field.
            CmbText->setCurrentText(
                saved.Text(settings_keys::kWatermarkText, CmbText->itemText(0)));
            ChooseFont(saved.Text(settings_keys::kFontName, QString()),
                       saved.Number(settings_keys::kFontIndex).value_or(-1));
            break;
        }
        default:
            break;
    }
}

}  // namespace inkveil::app
