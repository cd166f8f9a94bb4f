// The dialogs the list commands show, behind one interface so that tests can answer them.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "filelist/widgets/folder_choice_dialog.h"

class QWidget;

namespace inkveil {

// The folders the list's dialogs open in: each the one last chosen in it; empty for the
// dialog's own choice.
struct DialogFolders {
    QString Files;   // the open dialog
    QString Folder;  // the folder browser of FolderChoiceDialog
};

class FileListDialogs {
  public:
    virtual ~FileListDialogs() = default;

    DialogFolders Folders;

    // The open dialog for existing files, several at a time: gives its file-name text as
    // ChosenPaths reads it (open_dialog_text.h), empty when cancelled. filter is one
    // "description|pattern;pattern" pair.
    virtual std::string OpenFiles(QWidget& owner, const QString& title, const QString& filter) = 0;
    // The folder-choice dialog FolderChoiceDialog and its value pair.
    virtual FolderChoice ChooseFolder(QWidget& owner) = 0;
    // A question with Yes and No under the application's title; true on Yes.
    virtual bool AskYesNo(QWidget& owner, const QString& question) = 0;
};

// The real dialogs: Qt's file dialog, FolderChoiceDialog and a question message box.
class QtFileListDialogs : public FileListDialogs {
  public:
    std::string OpenFiles(QWidget& owner, const QString& title, const QString& filter) override;
    FolderChoice ChooseFolder(QWidget& owner) override;
    bool AskYesNo(QWidget& owner, const QString& question) override;
};

// The file-name text for files chosen in Qt's file dialog: the one path, or the folder the
// paths share followed by each path's remaining part, NUL-separated. Platform separators.
std::string DialogTextFromSelection(const QStringList& files);

// "description|*.a;*.b" as a Qt name filter "description (*.a *.b)" whose patterns match in
// any letter case.
QString QtNameFilter(const QString& filter);

}  // namespace inkveil
