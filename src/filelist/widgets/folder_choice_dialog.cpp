/*
 * Builds a small modal dialog with a folder field and a subfolder box, and gives both values once
 * it has closed. Ask() covers the whole path: construct, run, then read Choice(), which depends on
 * the dialog's result code. The browse button fills the field through a replaceable function, but
 * the field can also be typed into, so the folder returned has not been checked for existence.
 */
#include "filelist/widgets/folder_choice_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <utility>

#include "filelist/widgets/folder_chooser.h"

namespace inkveil {

namespace {

// Geometry in pixels (15 twips each); the client area is 4500 x 2055 twips.
constexpr int kClientWidth = 300;
// 4500 / 15 = 300 and 2055 / 15 = 137, so neither size is rounded.
constexpr int kClientHeight = 137;

// The parent owns the new control, so the member pointers are never deleted by hand. Geometry
// counts from the parent's corner: CmdFolder at x 250 in a frame at x 8 stands at x 258 of the
// dialog.
template <typename Control>
Control* Make(QWidget* parent, const char* name, const QRect& geometry) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

}  // namespace

// An empty browse is replaced by the default here, so BrowseForFolder() can call browse_ without a
// test; calling an empty std::function would throw.
FolderChoiceDialog::FolderChoiceDialog(QWidget* parent, FolderBrowser browse, QString startFolder)
    : QDialog(parent),
      browse_(browse ? std::move(browse)
                     : FolderBrowser([](FolderChooser& path) { path.GetFolder(); })),
      startFolder_(std::move(startFolder)) {
    setObjectName(QStringLiteral("FrmPath"));
    setWindowTitle(QStringLiteral("选择目录："));
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);

    folderFrame_ = Make<QGroupBox>(this, "Frame1", {8, 2, 284, 96});
    folderLabel_ = Make<QLabel>(folderFrame_, "Label1", {10, 12, 264, 18});
    folderLabel_->setText(QStringLiteral("添加文档的目录："));
    txtFolder_ = Make<QLineEdit>(folderFrame_, "txtFolder", {10, 34, 234, 23});
    cmdFolder_ = Make<QToolButton>(folderFrame_, "CmdFolder", {250, 33, 25, 25});
    cmdFolder_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    chkSubdir_ = Make<QCheckBox>(folderFrame_, "ChkSubdir", {10, 66, 264, 20});
    chkSubdir_->setText(QStringLiteral("包括该目录子目录中的文档"));
    cmdCancel_ = Make<QPushButton>(this, "CmdCancel", {132, 106, 76, 25});
    cmdCancel_->setText(QStringLiteral("取消"));
    cmdOK_ = Make<QPushButton>(this, "CmdOK", {216, 106, 76, 25});
    cmdOK_->setText(QStringLiteral("确定"));
    cmdOK_->setDefault(true);

    // Frame and label take no focus; the focusable controls follow in the dialog's tab order.
    setTabOrder(cmdOK_, cmdCancel_);
    setTabOrder(cmdCancel_, txtFolder_);
    setTabOrder(txtFolder_, cmdFolder_);
    setTabOrder(cmdFolder_, chkSubdir_);
    cmdOK_->setFocus();

    connect(cmdOK_, &QPushButton::clicked, this, &FolderChoiceDialog::Accept);
    connect(cmdCancel_, &QPushButton::clicked, this, &FolderChoiceDialog::Cancel);
    connect(cmdFolder_, &QToolButton::clicked, this, &FolderChoiceDialog::BrowseForFolder);
}

FolderChoice FolderChoiceDialog::Choice() const {
    // The result code decides, not the field: the close box does not run Cancel(), so typed text
    // may still stand there.
    if (result() != QDialog::Accepted) {
        return {};
    }
    return {txtFolder_->text().toStdString(), chkSubdir_->checkState() != Qt::Unchecked};
}

FolderChoice FolderChoiceDialog::Ask(QWidget* owner, FolderBrowser browse, QString startFolder) {
    FolderChoiceDialog dialog(owner, std::move(browse), std::move(startFolder));
    dialog.exec();
    return dialog.Choice();
}

void FolderChoiceDialog::Accept() {
    accept();
}

void FolderChoiceDialog::Cancel() {
    txtFolder_->clear();
    reject();
}

void FolderChoiceDialog::BrowseForFolder() {
    FolderChooser getPath;
    getPath.Caption = "请选择一个文件夹";
    getPath.Flags = 0;
    getPath.hwnd = winId();
    // The browser opens in the folder given at construction, not in the one typed into the field.
    getPath.StartFolder = startFolder_.toStdString();
    browse_(getPath);
    // Also when the browser was cancelled: the field then becomes empty.
    txtFolder_->setText(QString::fromStdString(getPath.Folder));
}

}  // namespace inkveil
