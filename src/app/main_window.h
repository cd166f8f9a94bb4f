// The main window: the document list, the operation and its settings, the log file, progress,
// the start and exit buttons and the info panel.
#pragma once

#include <QColor>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/dialog_provider.h"
#include "batch/batch_run.h"
#include "batch/batch_view.h"
#include "batch/processing_log.h"
#include "filelist/document_list.h"
#include "watermark/word.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSettings;
class QToolButton;

namespace inkveil {
class DocumentListView;
class FileListCommands;
}  // namespace inkveil

namespace inkveil::app {

class BatchRunner;
class InfoPanel;
class WatermarkPreview;
class LinkLabel;

// A colour value (red in the lowest byte) and the colour it stands for.
std::uint32_t ToColorValue(const QColor& color);
QColor FromColorValue(std::uint32_t value);

struct WindowOptions {
    QString ApplicationFolder;  // empty: the folder of the executable
    QString SettingsFile;       // empty: the per-user settings store; else an INI file
    QString InfoPageBase;       // empty: the build's setting
    QString DataFolder;         // empty: the per-user data folder; holds the default log
    // How many documents a run works on at once: more than one only for an engine whose
    // instances can work side by side; a word processor takes one at a time.
    unsigned Jobs = 1;
    // Measures text for the preview as the engine measures WordArt: the natural box in points
    // of text set at one point. Empty: Qt's font metrics.
    std::function<QSizeF(const QString& text, const QString& family)> MeasureText;
    // What a run drives when "将 .doc 另存为 .docx" is checked: the same as the window's factory,
    // except that a .doc is written as a .docx beside it. None: the box changes nothing.
    word::ApplicationFactory* DocxFromDocFactory = nullptr;
};

class MainWindow : public QWidget, public BatchView {
    Q_OBJECT

  public:
    MainWindow(word::ApplicationFactory& factory, DialogProvider& dialogs,
               WindowOptions options = {});
    ~MainWindow() override;

    // The start-up sequence, before the window is shown. False when no word processor can be
    // driven: the message has been shown, and the window must not be shown.
    bool StartUp();

    bool InstancePerDocument() const { return instancePerDocument_; }
    bool DocxSupported() const { return docxSupported_; }

    // The controls' contents, as the start button hands them to the run.
    JobRequest ReadJobRequest() const;

    // Enables the settings of the chosen operation and disables the others'.
    void FuncGroup();

    // Whether a run is under way (on its worker thread).
    bool IsRunning() const;

    // Files and folders named to a later start of the program: added to the list as a drop
    // adds them (after the run, when one is under way), and the window comes to the front.
    void TakeHandedOverFiles(const QStringList& paths);

    // BatchView
    void ShowMessage(const std::string& text) override;
    bool AskQuestion(const std::string& text) override;
    void FocusField(ViewField field) override;
    void SetEnabled(ViewControl control, bool enabled) override;
    void SetWaitCursor(bool waiting) override;
    void ShowProgress(const std::string& caption) override;
    void ChoosePicture() override;
    void ChooseLogFile() override;
    void OpenLog(const std::string& logPath) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void CreateControls();
    void CreateFileFrame();
    void CreateWatermarkFrame();
    void CreatePictureSettings(QGroupBox& frame);
    void CreateTextSettings(QGroupBox& frame);
    void CreateRemovalAndDeletionSettings(QGroupBox& frame);
    void CreateOptionsFrame();
    void CreateProgressAndCommandFrames();
    void CreateAboutFrame();
    void ConnectHandlers();

    void ChooseTextColor();
    void ShowPercentForCustomScale();
    void DeletionChosen();
    void StartOrStopRun();
    void StartRun();
    void StopRun();
    void SetRunning(bool running);
    void OnEntryStarted(qsizetype index, const QString& entry);
    void OnEntryFinished(qsizetype index, bool failed);
    void OnRunFinished(qsizetype taken, qsizetype failed, const QString& noInstance);
    // How a control follows the growth of the window beyond its design size.
    struct Anchor {
        enum Share { None, Left, HalfLeft, Right, All, Half };
        Share X = None, W = None, Y = None, H = None;
    };
    struct Placed {
        QWidget* Control;
        QRect Design;
        Anchor Follows;
    };
    static QSize DesignSize();
    void RecordDesign();
    void PlaceOnScreen();
    void LayOutOnResize();
    void UpdatePreview();
    void FillFontList();
    QUrl InfoPageUrl(char pageDigit) const;
    void SetSwatchColor(const QColor& color);

    std::unique_ptr<QSettings> OpenSettings() const;
    void StoreSettings();
    void RestoreScale();
    void RestoreOperation();
    void RestoreRemembered();
    void ChooseFont(const QString& name, int index);

    word::ApplicationFactory& factory_;
    DialogProvider& dialogs_;
    WindowOptions options_;
    DocumentList documents_;
    ProcessingLog log_;
    bool instancePerDocument_ = false;
    bool docxSupported_ = false;
    bool waiting_ = false;
    std::uint32_t textColor_ = kDefaultTextColor;
    BatchRunner* runner_ = nullptr;
    std::string runLogPath_;
    qsizetype runTotal_ = 0;
    qsizetype runDone_ = 0;
    bool closeAfterRun_ = false;
    QStringList handedOver_;  // arrived during a run
    QString pictureFolder_;   // where the picture chooser opens; empty: the program's folder
    QString logFolder_;       // where the log chooser opens; empty: the program's folder

    QScrollArea* scroller_ = nullptr;
    QWidget* content_ = nullptr;  // the page of the design that holds every control
    std::vector<Placed> design_;

    DocumentListView* documentView = nullptr;
    FileListCommands* fileListCommands_ = nullptr;
    QButtonGroup* CmdFileOp = nullptr;

    QRadioButton* OptPicWatermark = nullptr;
    LinkLabel* choosePictureLink = nullptr;
    QLineEdit* txtPic = nullptr;
    QComboBox* CmbScale = nullptr;
    QLineEdit* txtPercent = nullptr;
    QLabel* lblPercent = nullptr;
    QCheckBox* washoutBox = nullptr;
    QRadioButton* OptTxtWatermark = nullptr;
    QComboBox* CmbText = nullptr;
    QComboBox* CmbFont = nullptr;
    QComboBox* CmbSize = nullptr;
    QFrame* colorSwatch = nullptr;
    QToolButton* chooseColorButton = nullptr;
    QFrame* textStyleFrame = nullptr;
    QRadioButton* OptTxtStyleH = nullptr;
    QRadioButton* OptTxtStyleR = nullptr;
    QCheckBox* ChkTransparent = nullptr;
    QRadioButton* OptNoWatermark = nullptr;
    QCheckBox* ChkClearTextEffect = nullptr;
    QCheckBox* ChkClearPicture = nullptr;
    // Beside the removal row: every header and footer shape, not only the watermarks.
    QCheckBox* ChkClearAllShapes = nullptr;
    // Both watermarks: the old watermarks of each header go before the new one comes.
    QCheckBox* ChkReplace = nullptr;
    QCheckBox* ChkDocxFromDoc = nullptr;
    QRadioButton* optDeletePic = nullptr;
    QLabel* lblDeletePicHeight = nullptr;
    QLineEdit* txtHeight = nullptr;
    QLabel* lblDeletePicWidth = nullptr;
    QLineEdit* txtWidth = nullptr;

    QCheckBox* logFailuresBox = nullptr;
    QLineEdit* txtLog = nullptr;
    QPushButton* chooseLogButton = nullptr;

    QLabel* lblInput = nullptr;
    QLabel* lblProcessing = nullptr;
    QProgressBar* prgRun = nullptr;
    QPushButton* CmdDo = nullptr;
    QPushButton* CmdExit = nullptr;

    WatermarkPreview* picPreview = nullptr;
    QGroupBox* aboutFrame = nullptr;
    InfoPanel* infoPanel = nullptr;
};

}  // namespace inkveil::app
