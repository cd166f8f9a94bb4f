// The window's design: every control with its name, caption, items, place and initial state.
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <utility>

#include "app/info_panel.h"
#include "app/link_label.h"
#include "app/main_window.h"
#include "app/number_fields.h"
#include "app/twips.h"
#include "app/watermark_preview.h"
#include "app/window_font.h"
#include "filelist/widgets/document_list_view.h"
#include "filelist/widgets/file_list_commands.h"

namespace inkveil::app {

namespace {

// The page of the design in twips, the size of content_ and the size the window opens with. At 15
// twips to a pixel (96 dpi) it is 887 by 567 pixels. The frames below are placed against these
// numbers: the right column ends at 10320 + 2955 = 13275 and the lowest frame at 4515 + 3945 =
// 8460, so a smaller page would cut them off.
constexpr int kClientWidthTwips = 13305;
constexpr int kClientHeightTwips = 8505;
// Small enough for a 1024 by 600 screen at a scale factor of 1.5, where the page scrolls.
constexpr int kMinimumWidthTwips = 6000;
constexpr int kMinimumHeightTwips = 4500;

// Creates a control of the design: W(args..., parent), named and placed in twips.
template <typename W, typename... Args>
W* Place(QWidget& parent, const char* name, QRect twipsGeometry, Args&&... args) {
    // The parent goes last because the Qt widget constructors used here take it there, after a
    // caption if they have one. It also owns the control, so the returned pointer is never deleted
    // by hand.
    auto* control = new W(std::forward<Args>(args)..., &parent);
    // The names are more than labels: RecordDesign finds frames and separators by them, and the
    // style sheet selects lblPercent by its own. A renamed control has to be renamed there too.
    control->setObjectName(QString::fromLatin1(name));
    // The rectangle is passed on unchanged, so it has to be converted by At beforehand. It counts
    // from the top left corner of the parent, not of the window.
    control->setGeometry(twipsGeometry);
    return control;
}

// The fonts of the design, and frame captions that sit on the frame's top border, where the
// controls of the frames are placed for them; the Windows styles draw them there themselves.
// Fonts go through the style sheet too: with one, children no longer take their parent's font.
void ApplyWindowStyle(QWidget& window) {
    // The substitutes are registered before the family is named in the sheet and in WindowFont, so
    // that both can already resolve to them.
    RegisterWindowFontSubstitutes();
    // The rule for lblPercent wins over the general one because an id selector is more specific
    // than the star, so the percent sign is drawn at 12pt beside 9pt text.
    QString sheet = QStringLiteral(
                        "* { font-family: \"%1\"; font-size: 9pt; }"
                        " #lblPercent { font-size: 12pt; }")
                        .arg(kWindowFontFamily);
    // The test takes in the style names that begin with "windows", whatever follows. Under other
    // styles, such as Fusion, the added rules draw the border 6 pixels down and put the caption in
    // that margin.
    if (!window.style()->name().toLower().startsWith(QStringLiteral("windows"))) {
        sheet += QStringLiteral(
            " QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
            " QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
            " left: 6px; padding: 0 2px; }");
    }
    window.setStyleSheet(sheet);
    // The font is set on the window as well as in the sheet because code that asks the widget
    // itself needs it: FillFontList reads font() to find the family to choose first.
    window.setFont(WindowFont());
}

QRect At(int left, int top, int width, int height) {
    return TwipsRect(left, top, width, height);
}

QComboBox* PlaceList(QWidget& parent, const char* name, QRect geometry, const QStringList& items,
                     bool editable) {
    auto* list = Place<QComboBox>(parent, name, geometry);
    list->setEditable(editable);
    // In an editable list, text typed and confirmed with Enter stays in the field and does not
    // become a new item, so item positions stay those of the design.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(items);
    return list;
}

QFrame* PlaceSeparator(QWidget& parent, const char* name, int topTwips) {
    // The line runs from 240 to 10020 inside a frame 10155 wide. The subtraction keeps both ends
    // readable, as At takes a width and not a right edge.
    auto* line = Place<QFrame>(parent, name, At(240, topTwips, 10020 - 240, 30));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

// The controls lie on a page of the design's size inside a scroll area: a window smaller than
// the design (a small screen, a large scale factor) scrolls, so that every control stays
// reachable; a larger one grows the list and the panels (LayOutOnResize).
void MainWindow::CreateControls() {
    // The order matters from here on: the style comes first, then the page, then the frames that
    // are placed on it, and RecordDesign only when every control exists. The lists of fonts and
    // the stored values are not touched here; StartUp fills them in later.
    ApplyWindowStyle(*this);
    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("scrWindow"));
    scroller_->setFrameShape(QFrame::NoFrame);
    // The scroll area must leave the page at the size it is given. With a resizable widget it
    // would fit the page to the viewport, and a small window would squeeze the page instead of
    // scrolling it.
    scroller_->setWidgetResizable(false);
    // The page is made without a parent because setWidget below hands it to the scroll area, which
    // then owns it and, through it, all the controls.
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("picWindow"));
    content_->resize(TwipsToPixels(kClientWidthTwips), TwipsToPixels(kClientHeightTwips));
    scroller_->setWidget(content_);
    CreateFileFrame();
    CreateWatermarkFrame();
    CreateOptionsFrame();
    CreateProgressAndCommandFrames();
    CreateAboutFrame();
    // This takes the geometries as they are now, at the design size, so nothing may move a control
    // between its creation and this call.
    RecordDesign();
    setMinimumSize(TwipsToPixels(kMinimumWidthTwips), TwipsToPixels(kMinimumHeightTwips));
    resize(TwipsToPixels(kClientWidthTwips), TwipsToPixels(kClientHeightTwips));
}

// The same two conversions as for content_ in CreateControls. If one of them changed alone, a
// window at its opening size would no longer match the recorded design.
QSize MainWindow::DesignSize() {
    return {TwipsToPixels(kClientWidthTwips), TwipsToPixels(kClientHeightTwips)};
}

// How each control follows the window's growth beyond the design: the left column takes two
// thirds of the extra width and the list all of the extra height; the right column takes the
// rest of the width, the preview and the info page half of the height each.
void MainWindow::RecordDesign() {
    using A = Anchor;
    // The search goes through all levels below the page, so it also finds the separators inside
    // Frame2. It returns null for a name that does not exist, and the loop below would then call
    // geometry() on a null pointer.
    const auto byName = [this](const char* name) {
        return content_->findChild<QWidget*>(QString::fromLatin1(name));
    };
    // Shares left out are None, and they must be written in the order X, W, Y, H in which Anchor
    // declares them. A control inside a frame moves with the frame and lists only its change
    // relative to it. If the window grows by 300 pixels in width, Frame1 takes 200, so Frame8
    // moves right by 200 and widens by the remaining 100, and the gap between the columns stays.
    // Controls not listed, such as the file buttons, keep their place in their frame.
    const std::pair<QWidget*, A> anchors[] = {
        {byName("Frame1"), {.W = A::Left, .H = A::All}},
        {documentView, {.W = A::Left, .H = A::All}},
        {byName("Frame2"), {.W = A::Left, .Y = A::All}},
        {byName("Line1"), {.W = A::Left}},
        {byName("Line2"), {.W = A::Left}},
        {byName("Frame5"), {.W = A::Left, .Y = A::All}},
        {txtLog, {.W = A::Left}},
        {chooseLogButton, {.X = A::Left}},
        {ChkDocxFromDoc, {.X = A::Left}},
        {byName("Frame4"), {.W = A::Left, .Y = A::All}},
        {lblProcessing, {.W = A::Left}},
        {prgRun, {.X = A::Left}},
        {byName("Frame3"), {.W = A::Left, .Y = A::All}},
        {CmdDo, {.X = A::HalfLeft}},
        {CmdExit, {.X = A::Left}},
        {byName("Frame8"), {.X = A::Left, .W = A::Right, .H = A::Half}},
        {picPreview, {.W = A::Right, .H = A::Half}},
        {aboutFrame, {.X = A::Left, .W = A::Right, .Y = A::Half, .H = A::Half}},
        {infoPanel, {.W = A::Right, .H = A::Half}},
    };
    for (const auto& [control, anchor] : anchors) {
        design_.push_back({control, control->geometry(), anchor});
    }
}

void MainWindow::CreateFileFrame() {
    auto* frame = Place<QGroupBox>(*content_, "Frame1", At(60, 120, 10155, 2955),
                                   QStringLiteral("待处理文件"));
    CmdFileOp = new QButtonGroup(this);
    // The order of the captions is the order of the button ids. Moving a caption would put it on a
    // button with another id, so the handling of the ids has to move with it.
    const QString captions[] = {QStringLiteral("添加文件"), QStringLiteral("添加目录"),
                                QStringLiteral("移除文件"), QStringLiteral("全部清空")};
    // The buttons start at 300, 1020, 1740 and 2460; the last ends at 2460 + 375 = 2835, level
    // with the bottom of the list at 180 + 2655. The position is stored both as the id in the
    // group and as the property Index.
    for (int index = 0; index < 4; ++index) {
        const QByteArray name = "CmdFileOp_" + QByteArray::number(index);
        auto* button = Place<QPushButton>(*frame, name.constData(),
                                          At(120, 300 + 720 * index, 915, 375), captions[index]);
        button->setProperty("Index", index);
        CmdFileOp->addButton(button, index);
    }
    // The view is built on the window's own documents_ rather than on a list of its own, and is
    // created directly because it takes that list before the parent.
    documentView = new DocumentListView(documents_, frame);
    documentView->setGeometry(At(1260, 180, 8775, 2655));
    // The resize layout sets the column's width; the header must not stretch it.
    documentView->header()->setStretchLastSection(false);
}

void MainWindow::CreateWatermarkFrame() {
    auto* frame =
        Place<QGroupBox>(*content_, "Frame2", At(60, 3180, 10155, 3075), QStringLiteral("水印"));
    // The separators divide the frame into three bands: picture and text settings above 1860,
    // removal between 1860 and 2520, deletion by size below. The removal boxes end at 2250 + 255 =
    // 2505, just above the second line.
    PlaceSeparator(*frame, "Line1", 1860);
    PlaceSeparator(*frame, "Line2", 2520);
    CreatePictureSettings(*frame);
    CreateTextSettings(*frame);
    CreateRemovalAndDeletionSettings(*frame);
    // The group is made last because the four pointers are null until the settings have been
    // created. It is exclusive by default, yet starts with no button checked, a state that lasts
    // until an operation is chosen or restored.
    auto* operations = new QButtonGroup(this);
    for (QRadioButton* operation :
         {OptPicWatermark, OptTxtWatermark, OptNoWatermark, optDeletePic}) {
        operations->addButton(operation);
    }
}

void MainWindow::CreatePictureSettings(QGroupBox& frame) {
    OptPicWatermark = Place<QRadioButton>(frame, "OptPicWatermark", At(240, 300, 1695, 315),
                                          QStringLiteral("设置图片水印："));
    choosePictureLink =
        Place<LinkLabel>(frame, "Label1", At(480, 675, 990, 270), QStringLiteral("选择图片..."));
    // The settings of an operation start disabled, as no operation is chosen yet; FuncGroup
    // enables those that belong to the choice.
    choosePictureLink->setEnabled(false);
    txtPic = Place<QLineEdit>(frame, "txtPic", At(1560, 720, 3315, 270));
    // The path cannot be typed, only set by the program, and the button colour as background shows
    // that. Setting the palette's Base role changes the field alone, not its text colour.
    txtPic->setReadOnly(true);
    QPalette buttonFace = txtPic->palette();
    buttonFace.setColor(QPalette::Base, buttonFace.color(QPalette::Button));
    txtPic->setPalette(buttonFace);
    Place<QLabel>(frame, "Label2", At(480, 1035, 540, 270), QStringLiteral("缩放："));
    QStringList scales;
    // The captions are passed with their length, so they need no terminating zero. Their order is
    // the position that StoreSettings saves and RestoreScale reads back, so a new scale in the
    // middle would shift the meaning of stored values.
    for (const PictureScale& scale : kPictureScales) {
        scales << QString::fromUtf8(scale.Caption.data(),
                                    static_cast<qsizetype>(scale.Caption.size()));
    }
    CmbScale = PlaceList(frame, "CmbScale", At(1080, 1020, 1395, 300), scales, false);
    CmbScale->setEnabled(false);
    txtPercent = Place<QLineEdit>(frame, "txtPercent", At(2520, 1020, 495, 300));
    InstallNumberFilter(*txtPercent);
    // The percent field and its sign belong to the custom scale only. They stay hidden until
    // ShowPercentForCustomScale decides, which RestoreScale calls at start-up.
    txtPercent->hide();
    lblPercent = Place<QLabel>(frame, "lblPercent", At(3060, 1020, 240, 285), QStringLiteral("%"));
    lblPercent->hide();
    washoutBox = Place<QCheckBox>(frame, "Check2", At(480, 1470, 975, 255), QStringLiteral("冲蚀"));
    washoutBox->setChecked(true);
    washoutBox->setEnabled(false);
}

void MainWindow::CreateTextSettings(QGroupBox& frame) {
    OptTxtWatermark = Place<QRadioButton>(frame, "OptTxtWatermark", At(5160, 300, 2115, 375),
                                          QStringLiteral("设置文字水印："));
    Place<QLabel>(frame, "Label3", At(5340, 720, 615, 255), QStringLiteral("文字："));
    // The only list here that takes free text; the items are suggestions. The first one is also
    // what RestoreOperation falls back on when no text was stored.
    CmbText = PlaceList(
        frame, "CmbText", At(5880, 660, 1695, 300),
        {QStringLiteral("公司绝密"), QStringLiteral("部门绝密"), QStringLiteral("请勿带出"),
         QStringLiteral("保密"), QStringLiteral("样本"), QStringLiteral("传阅")},
        true);
    CmbText->setEnabled(false);
    Place<QLabel>(frame, "Label4", At(7800, 675, 540, 270), QStringLiteral("字体："));
    // Left empty on purpose: FillFontList adds the installed families at start-up.
    CmbFont = PlaceList(frame, "CmbFont", At(8280, 660, 1635, 300), {}, false);
    CmbFont->setEnabled(false);
    // Long family names show whole in the open list.
    CmbFont->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CmbFont->view()->setMinimumWidth(TwipsToPixels(3600));
    Place<QLabel>(frame, "Label5", At(5340, 1095, 540, 270), QStringLiteral("尺寸："));
    // The position in this list is what the settings store, so the order of the three sizes must
    // hold between versions of the settings.
    CmbSize = PlaceList(frame, "CmbSize", At(5880, 1080, 1695, 300),
                        {QStringLiteral("自动适应页面"), QStringLiteral("二分之一页面"),
                         QStringLiteral("四分之一页面")},
                        false);
    Place<QLabel>(frame, "Label7", At(7800, 1095, 540, 270), QStringLiteral("颜色："));
    colorSwatch = Place<QFrame>(frame, "Picture1", At(8280, 1080, 1635, 315));
    colorSwatch->setFrameShape(QFrame::Panel);
    colorSwatch->setFrameShadow(QFrame::Sunken);
    colorSwatch->setAutoFillBackground(true);
    // textColor_ still holds its default here. RestoreRemembered sets the swatch again when a
    // usable colour was stored, so the field and the swatch have to be changed together.
    SetSwatchColor(FromColorValue(textColor_));
    chooseColorButton = Place<QToolButton>(*colorSwatch, "Command2", At(1320, 0, 255, 255));
    chooseColorButton->setText(QStringLiteral("▼"));
    chooseColorButton->setArrowType(Qt::DownArrow);
    chooseColorButton->setEnabled(false);
    Place<QLabel>(frame, "Label6", At(5340, 1560, 675, 255), QStringLiteral("版式："));
    // The two layout buttons need a parent of their own. Radio buttons with the same parent
    // exclude each other, so directly in Frame2 they would be tied to the four operations.
    textStyleFrame = Place<QFrame>(frame, "Frame7", At(5940, 1440, 1695, 375));
    textStyleFrame->setFrameShape(QFrame::NoFrame);
    OptTxtStyleH = Place<QRadioButton>(*textStyleFrame, "OptTxtStyleH", At(120, 90, 795, 255),
                                       QStringLiteral("水平"));
    OptTxtStyleR = Place<QRadioButton>(*textStyleFrame, "OptTxtStyleR", At(960, 90, 735, 255),
                                       QStringLiteral("斜式"));
    // Slanted is the default and is stored as 1, level as 0. Checking works on a disabled button
    // too, and the state is kept while it is disabled.
    OptTxtStyleR->setChecked(true);
    OptTxtStyleH->setEnabled(false);
    OptTxtStyleR->setEnabled(false);
    ChkTransparent = Place<QCheckBox>(frame, "ChkTransparent", At(7800, 1500, 975, 315),
                                      QStringLiteral("半透明"));
    ChkTransparent->setChecked(true);
    ChkTransparent->setEnabled(false);
    // For the picture watermark as well: it stands below the picture's washout.
    ChkReplace = Place<QCheckBox>(frame, "ChkReplace", At(1560, 1470, 1575, 255),
                                  QStringLiteral("替换原有水印"));
    ChkReplace->setEnabled(false);
}

void MainWindow::CreateRemovalAndDeletionSettings(QGroupBox& frame) {
    OptNoWatermark = Place<QRadioButton>(frame, "OptNoWatermark", At(240, 2040, 2955, 255),
                                         QStringLiteral("无水印（清除原有填充效果）"));
    ChkClearTextEffect = Place<QCheckBox>(frame, "ChkClearTextEffect", At(3840, 1980, 2655, 255),
                                          QStringLiteral("清除文档所有艺术字效果"));
    ChkClearTextEffect->setEnabled(false);
    ChkClearPicture = Place<QCheckBox>(frame, "ChkClearPicture", At(7020, 1980, 2655, 255),
                                       QStringLiteral("清除文档所有插入图片"));
    ChkClearPicture->setEnabled(false);
    ChkClearAllShapes = Place<QCheckBox>(frame, "ChkClearAllShapes", At(3840, 2250, 2655, 255),
                                         QStringLiteral("清除页眉页脚所有图形"));
    ChkClearAllShapes->setEnabled(false);
    optDeletePic = Place<QRadioButton>(frame, "optDeletePic", At(240, 2700, 2625, 255),
                                       QStringLiteral("删除指定长宽尺寸的图片："));
    lblDeletePicHeight = Place<QLabel>(frame, "lblDeletePicHeight", At(2940, 2675, 1260, 270),
                                       QStringLiteral("高度（厘米）："));
    txtHeight = Place<QLineEdit>(frame, "txtHeight", At(4200, 2640, 735, 315));
    lblDeletePicWidth = Place<QLabel>(frame, "lblDeletePicWidth", At(6240, 2655, 1260, 270),
                                      QStringLiteral("宽度（厘米）："));
    txtWidth = Place<QLineEdit>(frame, "txtWidth", At(7500, 2640, 735, 315));
    // Both sizes are in centimetres and get the rule for two decimals on top of the number filter;
    // the percent field has the filter alone.
    for (QLineEdit* size : {txtHeight, txtWidth}) {
        InstallNumberFilter(*size);
        InstallTwoDecimalRule(*size);
    }
}

void MainWindow::CreateOptionsFrame() {
    auto* frame =
        Place<QGroupBox>(*content_, "Frame5", At(60, 6420, 10155, 675), QStringLiteral("选  项"));
    logFailuresBox = Place<QCheckBox>(*frame, "Check1", At(180, 225, 2580, 255),
                                      QStringLiteral("处理时的异常记录到文件："));
    logFailuresBox->setChecked(true);
    txtLog = Place<QLineEdit>(*frame, "txtLog", At(2790, 180, 4245, 330));
    // The row is tight: the log field ends at 7035, this button spans 7080 to 7575 and the box
    // after it starts at 7710. That is why RecordDesign moves the button and the box by the same
    // share by which the field widens.
    chooseLogButton =
        Place<QPushButton>(*frame, "Command1", At(7080, 180, 495, 315), QStringLiteral("..."));
    ChkDocxFromDoc = Place<QCheckBox>(*frame, "ChkDocxFromDoc", At(7710, 225, 2340, 255),
                                      QStringLiteral("将 .doc 另存为 .docx"));
}

void MainWindow::CreateProgressAndCommandFrames() {
    auto* progress =
        Place<QGroupBox>(*content_, "Frame4", At(60, 7200, 10155, 615), QStringLiteral("进  度"));
    lblInput = Place<QLabel>(*progress, "lblInput", At(180, 240, 3855, 315), QString());
    lblProcessing = Place<QLabel>(*progress, "lblProcessing", At(4140, 240, 3855, 315), QString());
    prgRun = Place<QProgressBar>(*progress, "prgRun", At(8100, 240, 1935, 300));
    prgRun->setFormat(QStringLiteral("%v/%m"));
    // A range of 0 to 0 would make Qt show a busy indicator, so the idle bar has one step that is
    // not taken. The format shows value and maximum, such as 3/12.
    prgRun->setRange(0, 1);
    prgRun->setValue(0);
    prgRun->setTextVisible(false);  // until a run counts its documents
    auto* commands = Place<QGroupBox>(*content_, "Frame3", At(60, 7860, 10155, 555), QString());
    CmdDo = Place<QPushButton>(*commands, "CmdDo", At(4620, 120, 1575, 375),
                               QStringLiteral("批量设置"));
    CmdExit =
        Place<QPushButton>(*commands, "CmdExit", At(9060, 120, 915, 375), QStringLiteral("退出"));
}

void MainWindow::CreateAboutFrame() {
    // The preview above the info page: an A4 page the width of the panel.
    auto* preview =
        Place<QGroupBox>(*content_, "Frame8", At(10320, 120, 2955, 4335), QStringLiteral("预览"));
    picPreview = new WatermarkPreview(preview);
    // The sides 2835 and 4020 have a ratio of about 1.418, close to the 297 to 210 (1.414) of A4.
    // A change to one side needs the other changed with it.
    picPreview->setGeometry(At(60, 240, 2835, 4020));
    aboutFrame =
        Place<QGroupBox>(*content_, "Frame6", At(10320, 4515, 2955, 3945), QStringLiteral("关于"));
    infoPanel = new InfoPanel(aboutFrame);
    infoPanel->setObjectName(QStringLiteral("WebBrowser1"));
    infoPanel->setGeometry(At(60, 300, 2835, 3525));
}

}  // namespace inkveil::app
