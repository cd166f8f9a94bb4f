// The dialogs the window shows: message boxes and the common choosers. The window asks for
// them through this interface, so that tests can answer them.
#pragma once

#include <QColor>
#include <QString>
#include <optional>

class QWidget;

namespace inkveil::app {

// What a file chooser is asked to show.
struct FileChoice {
    QString Title;
    QString Folder;    // the folder it opens in
    QString FileName;  // preset file name
    QString Filter;    // Qt filter text, e.g. "Logs (*.log)"
    bool MustExist = false;
};

class DialogProvider {
  public:
    virtual ~DialogProvider() = default;
    // A modal notice captioned "Inkveil" with the information icon and an OK button.
    virtual void Inform(QWidget* parent, const QString& text) = 0;
    // A modal question captioned "Inkveil" with the question icon; true when answered with OK.
    virtual bool Ask(QWidget* parent, const QString& text) = 0;
    // The colour chosen, or nothing when the dialog was cancelled.
    virtual std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) = 0;
    // The chosen file's path, or empty text when the dialog was cancelled.
    virtual QString ChooseFile(QWidget* parent, const FileChoice& choice) = 0;
    // Shows the file with the desktop's default program for it; false when none could start.
    virtual bool OpenFile(QWidget* parent, const QString& path) = 0;
};

// The system's own dialogs.
class QtDialogProvider : public DialogProvider {
  public:
    void Inform(QWidget* parent, const QString& text) override;
    bool Ask(QWidget* parent, const QString& text) override;
    std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) override;
    QString ChooseFile(QWidget* parent, const FileChoice& choice) override;
    bool OpenFile(QWidget* parent, const QString& path) override;
};

}  // namespace inkveil::app
