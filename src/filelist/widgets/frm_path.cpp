/*
 * Runs a modal dialog that asks for a folder and whether its subfolders count, and returns the two
 * as a FolderChoice. The handlers only set the field and the result code; Choice() turns these
 * into values after exec() has returned. Ask() makes a new dialog for each call, so no text or
 * tick carries over.
 */
#include "filelist/widgets/frm_path.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <utility>

#include "filelist/widgets/cls_get_path.h"

namespace inkveil {

namespace {

// Geometry in pixels (15 twips each); the client area is 4500 x 2055 twips.
constexpr int kClientWidth = 300;
// Both divisions come out even: 2055 / 15 = 137 and 4500 / 15 = 300.
constexpr int kClientHeight = 137;

// Name and position are set in one place for all controls. Those made with frame1_ as parent are
// placed relative to the frame, so moving the frame moves them along, and Qt deletes them with
// their parent.
template <typename Control>
Control* Make(QWidget* parent, const char* name, const QRect& geometry) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

}  // namespace

// browse_ is never empty after this: without a browser from the caller, a lambda calling
// GetFolder() takes its place, and CmdFolder_Click() relies on that.
FrmPath::FrmPath(QWidget* parent, FolderBrowser browse, QString startFolder)
    : QDialog(parent),
      browse_(browse ? std::move(browse)
                     : FolderBrowser([](clsGetPath& path) { path.GetFolder(); })),
      startFolder_(std::move(startFolder)) {
    setObjectName(QStringLiteral("FrmPath"));
    setWindowTitle(QStringLiteral("选择目录："));
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);

    frame1_ = Make<QGroupBox>(this, "Frame1", {8, 2, 284, 96});
    label1_ = Make<QLabel>(frame1_, "Label1", {10, 12, 264, 18});
    label1_->setText(QStringLiteral("添加文档的目录："));
    txtFolder_ = Make<QLineEdit>(frame1_, "txtFolder", {10, 34, 234, 23});
    cmdFolder_ = Make<QToolButton>(frame1_, "CmdFolder", {250, 33, 25, 25});
    cmdFolder_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    chkSubdir_ = Make<QCheckBox>(frame1_, "ChkSubdir", {10, 66, 264, 20});
    chkSubdir_->setText(QStringLiteral("包括该目录子目录中的文档"));
    cmdCancel_ = Make<QPushButton>(this, "CmdCancel", {132, 106, 76, 25});
    cmdCancel_->setText(QStringLiteral("取消"));
    cmdOK_ = Make<QPushButton>(this, "CmdOK", {216, 106, 76, 25});
    cmdOK_->setText(QStringLiteral("确定"));
    // Enter in the folder field therefore confirms the dialog.
    cmdOK_->setDefault(true);

    // Frame and label take no focus; the focusable controls follow in the dialog's tab order.
    setTabOrder(cmdOK_, cmdCancel_);
    setTabOrder(cmdCancel_, txtFolder_);
    setTabOrder(txtFolder_, cmdFolder_);
    setTabOrder(cmdFolder_, chkSubdir_);
    cmdOK_->setFocus();

    connect(cmdOK_, &QPushButton::clicked, this, &FrmPath::CmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &FrmPath::CmdCancel_Click);
    connect(cmdFolder_, &QToolButton::clicked, this, &FrmPath::CmdFolder_Click);
}

FolderChoice FrmPath::Choice() const {
    // Until accept() has run the result is not Accepted, so cancelling, closing and reading too
    // early all give an empty folder and false.
    if (result() != QDialog::Accepted) {
        return {};
    }
    return {txtFolder_->text().toStdString(), chkSubdir_->checkState() != Qt::Unchecked};
}

FolderChoice FrmPath::Ask(QWidget* owner, FolderBrowser browse, QString startFolder) {
    FrmPath dialog(owner, std::move(browse), std::move(startFolder));
    dialog.exec();
    return dialog.Choice();
}

void FrmPath::CmdOK_Click() {
    accept();
}

void FrmPath::CmdCancel_Click() {
    txtFolder_->clear();
    reject();
}

void FrmPath::CmdFolder_Click() {
    clsGetPath getPath;
    getPath.Caption = "请选择一个文件夹";
    getPath.Flags = 0;
    getPath.hwnd = winId();
    getPath.StartFolder = startFolder_.toStdString();
    // The call must fill getPath.Folder before it returns, because the field is set from it right
    // away.
    browse_(getPath);
    // Also when the browser was cancelled: the field then becomes empty.
    txtFolder_->setText(QString::fromStdString(getPath.Folder));
}

}  // namespace inkveil
