/*
 * Shows the real Qt dialogs and translates between Qt's formats and those of the list commands. On
 * the way in, QtNameFilter() turns a "description|patterns" pair into a Qt filter; on the way out,
 * DialogTextFromSelection() packs the selection into the text that ChosenPaths() takes apart. The
 * remembered folders are only read here, as starting places.
 */
#include "filelist/widgets/file_list_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <vector>

#include "filelist/open_dialog_text.h"
#include "platform/paths.h"

namespace inkveil {

namespace {

const QString kApplicationTitle = QStringLiteral("Inkveil");

// A wildcard pattern whose letters match in either case: "*.doc" becomes "*.[dD][oO][cC]".
// Windows matches names without regard to case already, and its file dialog knows no brackets.
QString AnyCasePattern(const QString& pattern) {
#ifdef _WIN32
    return pattern;
#else
    QString result;
    for (const QChar c : pattern) {
        // Digits, dots and asterisks have no second case and stay without brackets.
        if (c.toLower() != c.toUpper()) {
            result += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        } else {
            result += c;
        }
    }
    return result;
#endif
}

// The length of the leading folder part, separator included, that every path shares.
std::size_t SharedFolderLength(const std::vector<std::string>& paths) {
    // paths must hold at least one element.
    const std::string& first = paths.front();
    std::size_t shared = platform::GetFileFolder(first).size();
    for (const std::string& path : paths) {
        while (shared > 0 && path.compare(0, shared, first, 0, shared) != 0) {
            // Cutting off the trailing separator makes GetFileFolder() go up one level: for
            // "/a/b/x.doc" and "/a/c/y.doc", "/a/b/" does not match, and "/a/b" then yields "/a/".
            shared = platform::GetFileFolder(first.substr(0, shared - 1)).size();
        }
    }
    return shared;
}

}  // namespace

std::string DialogTextFromSelection(const QStringList& files) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(files.size()));
    for (const QString& file : files) {
        paths.push_back(QDir::toNativeSeparators(file).toStdString());
    }
    if (paths.size() <= 1) {
        return paths.empty() ? std::string() : paths.front();
    }
    const std::size_t shared = SharedFolderLength(paths);
    // The two paths above give the parts "/a/", "b/x.doc" and "c/y.doc". When nothing is shared,
    // the first part is empty and the others are full paths.
    std::string text = paths.front().substr(0, shared);
    for (const std::string& path : paths) {
        text += kDialogTextSeparator;
        text += path.substr(shared);
    }
    return text;
}

QString QtNameFilter(const QString& filter) {
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        return filter;
    }
    QStringList patterns;
    for (const QString& pattern : filter.mid(bar + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        patterns << AnyCasePattern(pattern.trimmed());
    }
    return filter.left(bar) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

std::string QtFileListDialogs::OpenFiles(QWidget& owner, const QString& title,
                                         const QString& filter) {
    QFileDialog dialog(&owner, title);
    dialog.setObjectName(QStringLiteral("OpenFilesDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Keeps the bracketed patterns out of the filter's displayed name; set before the filter,
    // since Qt wants options set before other properties.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(QtNameFilter(filter));
    if (!Folders.Files.isEmpty()) {
        dialog.setDirectory(Folders.Files);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return DialogTextFromSelection(dialog.selectedFiles());
}

FolderChoice QtFileListDialogs::ChooseFolder(QWidget& owner) {
    return FolderChoiceDialog::Ask(&owner, {}, Folders.Folder);
}

bool QtFileListDialogs::AskYesNo(QWidget& owner, const QString& question) {
    // The last argument makes Yes the default button, while Escape counts as No.
    return QMessageBox::question(&owner, kApplicationTitle, question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

}  // namespace inkveil
