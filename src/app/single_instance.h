// One copy of the window at a time. A second start hands the files named on its command line to
// the running copy, which adds them to its list and comes to the front.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

namespace inkveil::app {

// The per-user lock file of the window.
QString DefaultInstanceLockPath();

// Holds the lock for as long as it lives. A lock left by a copy that has ended, crashed or not,
// does not count.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    explicit SingleInstance(const QString& lockPath, QObject* parent = nullptr);
    // True when no other copy holds the lock; this object holds it from now on.
    bool IsOnlyCopy();

    // For the copy that holds the lock: from now on a later copy's hand-over arrives as
    // handedOver(). False when the channel cannot be opened.
    bool Listen();
    // For a later copy: hands the paths (possibly none) to the running copy; false when it
    // could not be reached.
    bool HandOver(const QStringList& paths) const;

  signals:
    // A later copy was started with these paths (none: it only asked for the window).
    void handedOver(const QStringList& paths);

  private:
    void Receive();

    QLockFile lock_;
    QString channel_;
    QLocalServer server_;
};

}  // namespace inkveil::app
