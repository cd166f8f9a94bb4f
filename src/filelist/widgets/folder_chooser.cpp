/*
 * Shows Qt's folder dialog with the object's settings and writes the pick to Folder, overwriting
 * an earlier one; a cancel leaves it empty.
 */
#include "filelist/widgets/folder_chooser.h"

#include <QDir>
#include <QFileDialog>

namespace inkveil {

void FolderChooser::GetFolder() {
    QWidget* owner = hwnd != 0 ? QWidget::find(hwnd) : nullptr;
    const QString title =
        Caption.empty() ? QStringLiteral("Select a Folder...") : QString::fromStdString(Caption);
    const QString chosen = QFileDialog::getExistingDirectory(
        owner, title, QString::fromStdString(StartFolder), QFileDialog::ShowDirsOnly);
    Folder = QDir::toNativeSeparators(chosen).toStdString();
}

}  // namespace inkveil
