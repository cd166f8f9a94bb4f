/*
 * Ties the window's controls to a batch run over the listed documents. ReadJobRequest collects the
 * whole form; the preview takes its settings as they stand, while StartRun first passes the
 * request through CheckJob and then hands the result to the runner, whose signals drive the
 * progress display and the closing messages. While a run is under way the settings are locked,
 * files handed over by another copy wait in handedOver_, and closing is put off until
 * OnRunFinished. FuncGroup derives the enabled state of the settings from the chosen operation, so
 * it can be called again after a run to restore them.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <utility>

#include "app/batch_runner.h"
#include "app/info_panel.h"
#include "app/link_label.h"
#include "app/twips.h"
#include "app/watermark_preview.h"
#include "filelist/widgets/document_list_view.h"
#include "filelist/widgets/file_list_commands.h"
#include "platform/process.h"

namespace inkveil::app {

namespace {}  // namespace

// Red goes into the lowest byte, then green, then blue; alpha is dropped. Red 255, green 128, blue
// 0 gives 0x0080FF, or 33023.
std::uint32_t ToColorValue(const QColor& color) {
    return static_cast<std::uint32_t>(color.red()) |
           static_cast<std::uint32_t>(color.green()) << 8 |
           static_cast<std::uint32_t>(color.blue()) << 16;
}

// The inverse of ToColorValue: 33023 gives back red 255, green 128, blue 0. Bits above the lowest
// 24 are ignored and the colour is opaque.
QColor FromColorValue(std::uint32_t value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

namespace {

std::string Text(const QLineEdit& field) {
    return field.text().toStdString();
}

const QString kStartCaption = QStringLiteral("批量设置");
const QString kStopCaption = QStringLiteral("停止");
// Stays on the progress label until the run ends, because OnEntryStarted stops writing there once
// a stop is requested.
const QString kStopping = QStringLiteral("正在停止：等待处理中的文档完成……");
const QString kAskStopAndClose =
    QStringLiteral("正在处理文档。是否在处理中的文档完成后停止，并退出？\n其余文档不会被改动。");

}  // namespace

MainWindow::MainWindow(word::ApplicationFactory& factory, DialogProvider& dialogs,
                       WindowOptions options)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      factory_(factory),
      dialogs_(dialogs),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("frmMain"));
    // Both file choosers start in this folder until a picture or log folder is remembered.
    if (options_.ApplicationFolder.isEmpty()) {
        options_.ApplicationFolder = QCoreApplication::applicationDirPath();
    }
    // The order matters: the lines below dereference the controls, and ConnectHandlers needs the
    // controls, runner_ and fileListCommands_ to exist.
    CreateControls();
    runner_ = new BatchRunner(this);
    picPreview->SetTextMeasure(options_.MeasureText);
    fileListCommands_ =
        new FileListCommands(documents_, *documentView, *lblInput, *lblProcessing, *this);
    ConnectHandlers();
    PlaceOnScreen();
}

// Inside the screen's available area, title bar included, centred; as large as the design where
// the screen allows.
void MainWindow::PlaceOnScreen() {
    // Without a primary screen the window keeps the geometry Qt gives it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // The window manager's frame is not known before the window shows; these are generous.
    const QMargins frame(8, 40, 8, 8);
    // An available area of 1920 by 1040 at the origin becomes 1904 by 992, starting at 8, 40.
    const QRect available = screen->availableGeometry().marginsRemoved(frame);
    // The minimum size is applied last, so it wins over the screen: on a very small screen the
    // window may be larger than the available area.
    const QSize size = DesignSize().boundedTo(available.size()).expandedTo(minimumSize());
    QRect placed(QPoint(), size);
    placed.moveCenter(available.center());
    // Centring a window larger than the area would push its title bar off the screen. With an area
    // 500 high from 40 down and a window 600 high, the centred top is -10 and is moved back to 40;
    // the excess runs off the bottom instead.
    placed.moveTop(std::max(placed.top(), available.top()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    setGeometry(placed);
}

// The override cursor belongs to the whole application, so a window destroyed while waiting has to
// take its own back. Otherwise this call does nothing.
MainWindow::~MainWindow() {
    SetWaitCursor(false);
}

void MainWindow::ConnectHandlers() {
    connect(CmdFileOp, &QButtonGroup::idClicked, fileListCommands_,
            &FileListCommands::RunListCommand);
    // The toggled signal also fires for the button being switched off; only the one switched on
    // needs to refresh the controls.
    for (QRadioButton* operation : {OptPicWatermark, OptTxtWatermark, OptNoWatermark}) {
        connect(operation, &QRadioButton::toggled, this, [this](bool chosen) {
            if (chosen) {
                FuncGroup();
            }
        });
    }
    // Kept out of the loop above because this operation also moves the focus; DeletionChosen calls
    // FuncGroup itself.
    connect(optDeletePic, &QRadioButton::toggled, this, [this](bool chosen) {
        if (chosen) {
            DeletionChosen();
        }
    });
    connect(CmbScale, &QComboBox::currentIndexChanged, this,
            &MainWindow::ShowPercentForCustomScale);
    connect(choosePictureLink, &LinkLabel::clicked, this, &MainWindow::ChoosePicture);
    connect(chooseColorButton, &QToolButton::clicked, this, &MainWindow::ChooseTextColor);
    connect(chooseLogButton, &QPushButton::clicked, this, &MainWindow::ChooseLogFile);
    // Failures are always logged: the box cannot be cleared.
    connect(logFailuresBox, &QCheckBox::clicked, logFailuresBox,
            [this] { logFailuresBox->setChecked(true); });
    connect(CmdDo, &QPushButton::clicked, this, &MainWindow::StartOrStopRun);
    connect(CmdExit, &QPushButton::clicked, this, &MainWindow::close);
    // The preview follows every setting it shows.
    for (QAbstractButton* toggle : std::initializer_list<QAbstractButton*>{
             OptPicWatermark, OptTxtWatermark, OptNoWatermark, optDeletePic, OptTxtStyleH,
             OptTxtStyleR, ChkTransparent, washoutBox}) {
        connect(toggle, &QAbstractButton::toggled, this, &MainWindow::UpdatePreview);
    }
    for (QComboBox* list : {CmbText, CmbFont, CmbSize, CmbScale}) {
        connect(list, &QComboBox::currentTextChanged, this, &MainWindow::UpdatePreview);
    }
    for (QLineEdit* field : {txtPic, txtPercent}) {
        connect(field, &QLineEdit::textChanged, this, &MainWindow::UpdatePreview);
    }
    connect(runner_, &BatchRunner::EntryStarted, this, &MainWindow::OnEntryStarted);
    connect(runner_, &BatchRunner::EntryFinished, this, &MainWindow::OnEntryFinished);
    connect(runner_, &BatchRunner::Finished, this, &MainWindow::OnRunFinished);
}

// Works from the radio buttons alone and not from the previous state. With no operation chosen,
// the start button and all the groups below are disabled.
void MainWindow::FuncGroup() {
    const bool text = OptTxtWatermark->isChecked();
    const bool picture = OptPicWatermark->isChecked();
    const bool removal = OptNoWatermark->isChecked();
    const bool deletion = optDeletePic->isChecked();
    // Captions are found by object name. The loops below use the result without a check, so a
    // label renamed elsewhere must be renamed here too.
    const auto caption = [this](const char* name) {
        return findChild<QWidget*>(QString::fromLatin1(name));
    };
    CmdDo->setEnabled(text || picture || removal || deletion);
    // Each operation's settings and their captions follow it, so that nothing looks settable
    // that the chosen operation does not use.
    for (QWidget* control : std::initializer_list<QWidget*>{
             CmbText, CmbFont, CmbSize, chooseColorButton, textStyleFrame, OptTxtStyleR,
             OptTxtStyleH, ChkTransparent, caption("Label3"), caption("Label4"), caption("Label5"),
             caption("Label6"), caption("Label7")}) {
        control->setEnabled(text);
    }
    for (QWidget* control :
         std::initializer_list<QWidget*>{CmbScale, choosePictureLink, washoutBox, txtPic,
                                         txtPercent, lblPercent, caption("Label2")}) {
        control->setEnabled(picture);
    }
    ChkClearTextEffect->setEnabled(removal);
    ChkClearPicture->setEnabled(removal);
    ChkClearAllShapes->setEnabled(removal);
    // Replacing existing watermarks makes sense only when one is being added, as text or as a
    // picture.
    ChkReplace->setEnabled(text || picture);
    for (QWidget* control : std::initializer_list<QWidget*>{txtHeight, txtWidth, lblDeletePicHeight,
                                                            lblDeletePicWidth}) {
        control->setEnabled(deletion);
    }
}

// FuncGroup has to come first, since Qt ignores setFocus on a disabled field. The focus then goes
// to the first empty size, height before width, and stays where it was when both are filled.
void MainWindow::DeletionChosen() {
    FuncGroup();
    if (txtHeight->text().isEmpty()) {
        txtHeight->setFocus(Qt::OtherFocusReason);
    } else if (txtWidth->text().isEmpty()) {
        txtWidth->setFocus(Qt::OtherFocusReason);
    }
}

// Only visibility is decided here; whether the percent field takes input is up to FuncGroup.
void MainWindow::ShowPercentForCustomScale() {
    const bool custom = IsCustomScaleCaption(CmbScale->currentText().toStdString());
    lblPercent->setVisible(custom);
    txtPercent->setVisible(custom);
}

// The swatch's palette is also where ChooseTextColor reads the colour to start from. This does not
// touch textColor_, so a caller changing the colour must set both.
void MainWindow::SetSwatchColor(const QColor& color) {
    QPalette swatch = colorSwatch->palette();
    swatch.setColor(QPalette::Window, color);
    colorSwatch->setPalette(swatch);
}

void MainWindow::ChooseTextColor() {
    const std::optional<QColor> chosen =
        dialogs_.ChooseColor(this, colorSwatch->palette().color(QPalette::Window));
    // A cancelled dialog or an unchanged colour leaves everything as it is. The comparison is on
    // the packed value, so a difference in alpha alone does not count.
    if (!chosen || ToColorValue(*chosen) == textColor_) {
        return;
    }
    textColor_ = ToColorValue(*chosen);
    SetSwatchColor(*chosen);
    UpdatePreview();
}

// Uses the same reading of the form as a run does, but without CheckJob, so half-typed or empty
// values reach the preview.
void MainWindow::UpdatePreview() {
    picPreview->SetSettings(ReadJobRequest().settings);
}

void MainWindow::ChoosePicture() {
    const QString chosen = dialogs_.ChooseFile(
        this, {QStringLiteral("水印图像"),
               pictureFolder_.isEmpty() ? options_.ApplicationFolder : pictureFolder_, QString(),
               QStringLiteral("图像文件|*.jpg;*.bmp;*.jpeg;*.png;*.wmf;*.emf;*.gif;*.tif"), true});
    // A cancelled dialog, or a name that is not an existing file, keeps the current picture and
    // folder.
    if (!chosen.trimmed().isEmpty() && QFileInfo(chosen).isFile()) {
        // Setting the text also redraws the preview, through the field's textChanged signal.
        txtPic->setText(QDir::toNativeSeparators(chosen));
        pictureFolder_ = QDir::toNativeSeparators(QFileInfo(chosen).path());
    }
}

void MainWindow::ChooseLogFile() {
    // A cancelled dialog gives no name and leaves the log where it was. The dialog's preset name
    // is not the default log's: it is what the chooser has always offered, kept as users know it.
    const QString chosen = dialogs_.ChooseFile(
        this,
        {QStringLiteral("处理日志"), logFolder_.isEmpty() ? options_.ApplicationFolder : logFolder_,
         QStringLiteral("Zephrel.log"), QStringLiteral("处理日志(*.log)|*.log"), false});
    // Unlike the picture, the log need not exist yet; StartRun checks that it can be written.
    if (!chosen.trimmed().isEmpty()) {
        txtLog->setText(QDir::toNativeSeparators(chosen));
        logFolder_ = QDir::toNativeSeparators(QFileInfo(chosen).path());
    }
}

// Only gathers values and judges none: the percent, width and height stay as typed. If no
// operation is chosen, Operation keeps its default.
JobRequest MainWindow::ReadJobRequest() const {
    JobRequest request;
    JobSettings& settings = request.settings;
    if (OptTxtWatermark->isChecked()) {
        settings.Operation = Operation::AddTextWatermark;
    } else if (OptPicWatermark->isChecked()) {
        settings.Operation = Operation::AddPictureWatermark;
    } else if (OptNoWatermark->isChecked()) {
        settings.Operation = Operation::RemoveWatermarks;
    } else if (optDeletePic->isChecked()) {
        settings.Operation = Operation::DeletePicturesBySize;
    }
    settings.WatermarkText = CmbText->currentText().toStdString();
    settings.FontName = CmbFont->currentText().toStdString();
    // The entries of CmbSize must stand in the order of the TextSize values, because the index is
    // cast directly.
    settings.SizeMode = static_cast<TextSize>(CmbSize->currentIndex());
    settings.TextColor = textColor_;
    settings.SemiTransparent = ChkTransparent->isChecked();
    settings.Layout = OptTxtStyleH->isChecked() ? Layout::Horizontal : Layout::Diagonal;
    settings.PicturePath = Text(*txtPic);
    // The scale travels twice, as the index here and as the caption in ScaleText below.
    settings.ScaleChoice = CmbScale->currentIndex();
    settings.ScalePercent = Text(*txtPercent);
    settings.Washout = washoutBox->isChecked();
    settings.ClearPictures = ChkClearPicture->isChecked();
    settings.ClearTextEffects = ChkClearTextEffect->isChecked();
    settings.ClearAllHeaderShapes = ChkClearAllShapes->isChecked();
    settings.ReplaceWatermarks = ChkReplace->isChecked();
    settings.LogPath = Text(*txtLog);
    request.ScaleText = CmbScale->currentText().toStdString();
    request.DeleteWidthText = Text(*txtWidth);
    request.DeleteHeightText = Text(*txtHeight);
    return request;
}

bool MainWindow::IsRunning() const {
    return runner_->IsRunning();
}

// One button serves both purposes; the runner's state decides, not the caption.
void MainWindow::StartOrStopRun() {
    if (IsRunning()) {
        StopRun();
    } else {
        StartRun();
    }
}

void MainWindow::StartRun() {
    // An empty result ends the attempt before any of the run's state is changed.
    const auto settings = CheckJob(ReadJobRequest(), documents_.Count(), *this);
    if (!settings) {
        return;
    }
    // Failures must not be lost: a log that cannot be written is refused before anything starts.
    if (const auto problem = LogPathProblem(settings->LogPath)) {
        ShowMessage("无法写入日志文件“" + settings->LogPath + "”：" + *problem);
        txtLog->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Kept in a member because OnRunFinished needs the path after these settings have gone out of
    // scope.
    runLogPath_ = settings->LogPath;
    runTotal_ = static_cast<qsizetype>(documents_.Count());
    runDone_ = 0;
    closeAfterRun_ = false;
    prgRun->setRange(0, static_cast<int>(runTotal_));
    prgRun->setValue(0);
    prgRun->setTextVisible(true);
    // Locking comes before Start, so that the unlocking in OnRunFinished follows it however
    // quickly the run ends.
    SetRunning(true);
    // A word processor instance per document works one document at a time.
    word::ApplicationFactory& factory =
        ChkDocxFromDoc->isChecked() && options_.DocxFromDocFactory != nullptr
            ? *options_.DocxFromDocFactory
            : factory_;
    runner_->Start(*settings, documents_.Entries(), factory,
                   instancePerDocument_ ? 1 : options_.Jobs, instancePerDocument_);
}

// Only asks the runner to stop; documents already under way still finish. The button stays
// disabled until SetRunning(false) calls FuncGroup, so a stop is not requested twice from it.
void MainWindow::StopRun() {
    runner_->RequestStop();
    CmdDo->setEnabled(false);
    lblProcessing->setText(kStopping);
}

// During a run only the stop button and the exit button take input; afterwards every control
// is again as the chosen operation wants it.
void MainWindow::SetRunning(bool running) {
    for (QAbstractButton* button : CmdFileOp->buttons()) {
        button->setEnabled(!running);
    }
    documentView->SetLocked(running);
    // Disabling a frame disables everything inside it, while each child keeps its own setting for
    // when the frame is enabled again.
    findChild<QWidget*>(QStringLiteral("Frame2"))->setEnabled(!running);
    findChild<QWidget*>(QStringLiteral("Frame5"))->setEnabled(!running);
    CmdDo->setText(running ? kStopCaption : kStartCaption);
    if (running) {
        // The button must take input during a run whatever FuncGroup last decided, since it is now
        // the way to stop.
        CmdDo->setEnabled(true);
    } else {
        // Also undoes the disabling of the button by StopRun.
        FuncGroup();
    }
}

// Comes to the front even with an empty list, which is what starting a second copy without files
// amounts to. During a run the list is locked, so the paths are put aside for OnRunFinished.
void MainWindow::TakeHandedOverFiles(const QStringList& paths) {
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
    if (IsRunning()) {
        handedOver_ += paths;
        return;
    }
    if (!paths.isEmpty()) {
        documentView->AddPaths(paths);
    }
}

void MainWindow::OnEntryStarted(qsizetype index, const QString& entry) {
    // Leaves the stopping notice in place if an entry still reports its start.
    if (runner_->StopRequested()) {
        return;
    }
    // The index counts from 0 and the caption from 1, so index 0 is shown as 1.
    lblProcessing->setText(
        QString::fromStdString(ProgressCaption(static_cast<std::size_t>(index) + 1)) +
        QStringLiteral("：") + QFileInfo(entry).fileName());
}

// Counts completions instead of using the index, because documents worked on side by side may
// finish out of order: if the third is done first, the bar goes to 1. Failed documents count too.
void MainWindow::OnEntryFinished(qsizetype, bool) {
    prgRun->setValue(static_cast<int>(++runDone_));
}

void MainWindow::OnRunFinished(qsizetype taken, qsizetype failed, const QString& noInstance) {
    // The list must be unlocked before the waiting files are added.
    SetRunning(false);
    if (!handedOver_.isEmpty()) {
        // The exchange empties handedOver_ as it passes the paths on, so the next run's end does
        // not add them again.
        documentView->AddPaths(std::exchange(handedOver_, {}));
    }
    // Closing now goes through closeEvent again, which accepts only if the runner no longer counts
    // as running when it emits Finished. The closing messages and the offer of the log are
    // skipped.
    if (closeAfterRun_) {
        close();
        return;
    }
    // A non-empty text means no application instance could be made; it is shown in place of the
    // usual summary.
    if (!noInstance.isEmpty()) {
        lblProcessing->clear();
        ShowMessage(kNoInstanceText + noInstance.toStdString());
        return;
    }
    const std::string message =
        RunEndMessage(static_cast<std::size_t>(runTotal_), static_cast<std::size_t>(taken),
                      static_cast<std::size_t>(failed));
    // The label gets the first line only. Without a line break, find returns npos and substr takes
    // the whole message.
    lblProcessing->setText(QString::fromStdString(message.substr(0, message.find('\n'))));
    ShowMessage(message);
    if (failed > 0 && AskQuestion(kOfferLogText)) {
        OpenLog(runLogPath_);
    }
}

void MainWindow::ShowMessage(const std::string& text) {
    dialogs_.Inform(this, QString::fromStdString(text));
}

bool MainWindow::AskQuestion(const std::string& text) {
    return dialogs_.Ask(this, QString::fromStdString(text));
}

void MainWindow::FocusField(ViewField field) {
    // Each ViewField needs its own case: target starts as null and is dereferenced after the
    // switch.
    QWidget* target = nullptr;
    switch (field) {
        case ViewField::CmbText:
            target = CmbText;
            break;
        case ViewField::txtHeight:
            target = txtHeight;
            break;
        case ViewField::txtWidth:
            target = txtWidth;
            break;
        case ViewField::txtPercent:
            target = txtPercent;
            break;
    }
    target->setFocus(Qt::OtherFocusReason);
}

// For the start button and the scale list this lasts only until FuncGroup next runs; the log field
// is not touched there.
void MainWindow::SetEnabled(ViewControl control, bool enabled) {
    switch (control) {
        case ViewControl::CmdDo:
            CmdDo->setEnabled(enabled);
            break;
        case ViewControl::CmbScale:
            CmbScale->setEnabled(enabled);
            break;
        case ViewControl::txtLog:
            txtLog->setEnabled(enabled);
            break;
    }
}

void MainWindow::SetWaitCursor(bool waiting) {
    // Qt stacks override cursors, so every set needs exactly one restore. Two calls with true
    // followed by one with false must bring the normal cursor back, hence the second true is
    // dropped.
    if (waiting == waiting_) {
        return;
    }
    waiting_ = waiting;
    if (waiting) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void MainWindow::ShowProgress(const std::string& caption) {
    lblProcessing->setText(QString::fromStdString(caption));
    // Paints at once; setText alone would wait for the event loop, which does not turn while the
    // caller keeps this thread busy.
    lblProcessing->repaint();
}

void MainWindow::OpenLog(const std::string& logPath) {
    const QString path = QString::fromStdString(logPath);
    if (!dialogs_.OpenFile(this, path)) {
        ShowMessage("无法打开日志文件，请自行查看：\n" + logPath);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (IsRunning()) {
        // The documents under way finish; the window closes when the run has ended.
        event->ignore();
        // Once the user has agreed, further attempts to close are ignored without asking again. A
        // refusal lets the run go on.
        if (!closeAfterRun_ && dialogs_.Ask(this, kAskStopAndClose)) {
            closeAfterRun_ = true;
            StopRun();
        }
        return;
    }
    // Reached only when the window really closes, including the deferred close after a run.
    StoreSettings();
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOutOnResize();
}

// The page of controls fills the window; beyond the design size the list and the panels take
// the extra room, below it the page scrolls.
void MainWindow::LayOutOnResize() {
    scroller_->setGeometry(rect());
    const QSize design = DesignSize();
    // The viewport's size as if no scroll bars were shown; the space they take is subtracted
    // below.
    QSize room = scroller_->maximumViewportSize();
    const int bar = scroller_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool narrow = room.width() < design.width();
    const bool low = room.height() < design.height();
    // A page too wide needs a horizontal bar, which costs height, and one too tall loses width in
    // the same way. For a design of 800 by 600, a viewport of 700 by 650 and a bar of 16, the room
    // is 700 by 634 and the page 800 by 634.
    if (narrow) {
        room.rheight() -= bar;
    }
    if (low) {
        room.rwidth() -= bar;
    }
    // Never smaller than the design, so dx and dy cannot be negative.
    const QSize page = design.expandedTo(room);
    content_->resize(page);
    const int dx = page.width() - design.width();
    const int dy = page.height() - design.height();
    // Two thirds of the extra width go to the left part and the rest to the right. With dx at 100,
    // left is 66, Right gives 34 and HalfLeft 33; taking Right as the remainder makes the two
    // parts add up exactly.
    const int left = dx * 2 / 3;
    const auto share = [&](Anchor::Share part) {
        switch (part) {
            case Anchor::Left:
                return left;
            case Anchor::HalfLeft:
                return left / 2;
            case Anchor::Right:
                return dx - left;
            case Anchor::All:
                return dy;
            case Anchor::Half:
                return dy / 2;
            case Anchor::None:
                break;
        }
        return 0;
    };
    // Each position starts from the recorded design rectangle, not the current one, so rounding
    // does not build up over many resizes. With dx at 100, a control whose X follows Left and
    // whose width follows Right moves by 66 and widens by 34, so its right edge shifts by the full
    // 100.
    for (const Placed& placed : design_) {
        const QRect& d = placed.Design;
        placed.Control->setGeometry(
            d.x() + share(placed.Follows.X), d.y() + share(placed.Follows.Y),
            d.width() + share(placed.Follows.W), d.height() + share(placed.Follows.H));
    }
    // Has to follow the loop, which gives the list its new width. The column stays 100 twips
    // narrower than the view, and not below zero when the view is narrower than that.
    documentView->setColumnWidth(
        0, std::max(0, TwipsToPixels(PixelsToTwips(documentView->width()) - 100)));
}

}  // namespace inkveil::app
