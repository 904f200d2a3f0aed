#include "app/shell/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>

namespace tavo {

namespace {

constexpr char kStarted[] = "gestartet\n";
constexpr char kRunning[] = "laeuft\n";
// The announcement: kStarted, one line "datei <name>" per handed file (the
// name percent-encoded, so that no byte of it ends the line), then "ende".
constexpr char kFile[] = "datei ";
constexpr char kEnd[] = "\nende\n";

QString runtimeFolder() {
    // Per user: another person's copy on the same machine is no reason to
    // end. And per display: a copy on another screen cannot come to the
    // front where the person is looking.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
    display.remove(u':').replace(u'/', u'_');
    if (display.isEmpty()) return folder;
    const QString session = QDir(folder).filePath(QStringLiteral("TAVO-") + display);
    QDir().mkpath(session);
    QFile::setPermissions(session, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return session;
}

}  // namespace

TSingleInstance::TSingleInstance(QWidget* mainForm, const QString& folder) : QObject(mainForm), mainForm_(mainForm) {
    if (!mainForm || !mainForm->isWindow())
        throw std::logic_error("Owner of TSingleInstance should be Application's main form");
    const QString appName = QCoreApplication::applicationName();
    if (appName.isEmpty())
        throw std::logic_error("Application must have a name. Set it before the main form is created");
    const QString dir = folder.isEmpty() ? runtimeFolder() : folder;
    serverName_ = QDir(dir).filePath(appName + QLatin1String(kMessageSuffix));
    lock_ = std::make_unique<QLockFile>(serverName_ + QStringLiteral(".lock"));
    // A lock left by a crashed copy names a process that is gone and is
    // taken over at once.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        listen();
    } else {
        announce();
    }
}

TSingleInstance::~TSingleInstance() {
    if (server_) server_->close();
    if (lock_) lock_->unlock();
}

void TSingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket of that name is a crashed copy's.
    QLocalServer::removeServer(serverName_);
    server_->listen(serverName_);
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::newcomer);
}

void TSingleInstance::announce() {
    socket_ = new QLocalSocket(this);
    connect(socket_, &QLocalSocket::readyRead, this, [this] {
        if (socket_->readAll().contains("laeuft")) QCoreApplication::exit(0);
    });
    connect(socket_, &QLocalSocket::connected, this, [this] {
        QByteArray announcement(kStarted);
        for (const QString& name : handed_) announcement += kFile + QUrl::toPercentEncoding(name) + '\n';
        announcement.chop(1);  // kEnd brings the line end
        socket_->write(announcement + kEnd);
    });
    // The running copy may be a moment away from listening; try a few times
    // once the message loop runs.
    auto tries = std::make_shared<int>(0);
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [this, tries, attempt] {
        if (socket_->state() != QLocalSocket::UnconnectedState) return;
        if (++*tries > 20) return;
        socket_->connectToServer(serverName_);
        QTimer::singleShot(100, this, [attempt] { (*attempt)(); });
    };
    QTimer::singleShot(0, this, [attempt] { (*attempt)(); });
}

void TSingleInstance::newcomer() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        // The announcement may come in pieces; it is read once it is whole.
        auto received = std::make_shared<QByteArray>();
        connect(peer, &QLocalSocket::readyRead, this, [this, peer, received] {
            *received += peer->readAll();
            if (!received->startsWith(kStarted) || !received->endsWith(kEnd)) return;
            QStringList names;
            for (const QByteArray& line : received->split('\n')) {
                if (line.startsWith(kFile)) names << QUrl::fromPercentEncoding(line.mid(int(sizeof kFile) - 1));
            }
            received->clear();
            bringToFront();
            peer->write(kRunning);
            peer->flush();
            // Opened from the message loop, not inside the socket's signal:
            // a message about a file runs a loop of its own, in which the
            // newcomer's disconnection would delete the socket under it.
            if (!names.isEmpty()) QTimer::singleShot(0, this, [this, names] { emit FilesHanded(names); });
        });
    }
}

void TSingleInstance::bringToFront() {
    if (!mainForm_) return;
    if (mainForm_->isMinimized()) mainForm_->showNormal();
    mainForm_->show();
    mainForm_->raise();
    mainForm_->activateWindow();
    emit Raised();
}

}  // namespace tavo
