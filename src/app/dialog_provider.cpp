/*
 * Answers the window's requests with modal Qt dialogs and opens files on the desktop. Each chooser
 * blocks until it is closed and turns a cancelled dialog into an empty result, so callers need no
 * knowledge of Qt's result codes.
 */
#include "app/dialog_provider.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "app/application_title.h"
#include "filelist/widgets/file_list_dialogs.h"
#include "platform/process.h"

namespace inkveil::app {

void QtDialogProvider::Inform(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, kApplicationTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtDialogProvider::Ask(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, kApplicationTitle, text,
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    // Escape or closing the box counts as Cancel, so only a press of OK gives true.
    return box.exec() == QMessageBox::Ok;
}

std::optional<QColor> QtDialogProvider::ChooseColor(QWidget* parent, const QColor& initial) {
    const QColor chosen = QColorDialog::getColor(initial, parent);
    // getColor reports cancelling as an invalid colour.
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return chosen;
}

QString QtDialogProvider::ChooseFile(QWidget* parent, const FileChoice& choice) {
    QFileDialog dialog(parent, choice.Title, choice.Folder);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(QtNameFilter(choice.Filter));
    // An existing file is picked in open mode; otherwise AnyFile also accepts a name that does not
    // exist yet.
    if (choice.MustExist) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        // The chosen file is appended to, never overwritten, so there is nothing to confirm.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    if (!choice.FileName.isEmpty()) {
        dialog.selectFile(choice.FileName);
    }
    // exec() must run first: the selection counts only once the dialog was accepted, since a
    // preset name may be selected even when the user cancels.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace inkveil::app

namespace inkveil::app {

// The desktop's handler first; where there is none, the system's text viewer.
bool QtDialogProvider::OpenFile(QWidget*, const QString& path) {
    // The viewer is tried only if openUrl returns false. fromLocalFile turns the path into a file
    // URL, so characters such as # or % stay part of the name.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ||
           platform::OpenInTextViewer(path.toStdString());
}

}  // namespace inkveil::app
