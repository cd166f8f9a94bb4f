#include "app/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <memory>

namespace inkveil::app {

namespace {

constexpr int kWaitMs = 3000;

// The channel of the copy holding the lock: beside the lock where a local socket is a file,
// a pipe named after the user on Windows.
QString ChannelFor(const QString& lockPath) {
#ifdef Q_OS_WIN
    return QStringLiteral("inkveil-gui-") + QDir::home().dirName() + QLatin1Char('-') +
           QString::number(qHash(QDir::cleanPath(lockPath)), 16);
#else
    return lockPath + QStringLiteral(".channel");
#endif
}

}  // namespace

// A folder of the user's own on this machine: a lock in a home folder shared between machines
// could not tell a crashed copy on another machine from a running one.
QString DefaultInstanceLockPath() {
#ifdef Q_OS_WIN
    QString folder = QDir::tempPath();
#else
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
#endif
    return folder + QStringLiteral("/inkveil-gui.lock");
}

SingleInstance::SingleInstance(const QString& lockPath, QObject* parent)
    : QObject(parent), lock_(lockPath), channel_(ChannelFor(lockPath)) {
    // A running copy never refreshes its lock, so age must not make it stale; only a holder
    // that no longer runs does.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::Receive);
}

bool SingleInstance::IsOnlyCopy() {
    return lock_.tryLock(0);
}

bool SingleInstance::Listen() {
    // What a crashed copy left of its channel is ours to clear: we hold the lock.
    QLocalServer::removeServer(channel_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    return server_.listen(channel_);
}

// One path a line, UTF-8, ended by the closing of the connection.
bool SingleInstance::HandOver(const QStringList& paths) const {
    QLocalSocket socket;
    socket.connectToServer(channel_);
    if (!socket.waitForConnected(kWaitMs)) {
        return false;
    }
    QByteArray message;
    for (const QString& path : paths) {
        message += path.toUtf8() + '\n';
    }
    socket.write(message);
    const bool written = socket.waitForBytesWritten(kWaitMs) || message.isEmpty();
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(kWaitMs);
    }
    return written;
}

void SingleInstance::Receive() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket,
                [socket, received] { *received += socket->readAll(); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, received] {
            *received += socket->readAll();
            QStringList paths;
            for (const QByteArray& line : received->split('\n')) {
                if (!line.isEmpty()) {
                    paths << QString::fromUtf8(line);
                }
            }
            socket->deleteLater();
            emit handedOver(paths);
        });
    }
}

}  // namespace inkveil::app
