// TSingleInstance: keeps one copy of the program running. A copy that starts
// while another runs tells it so; the running copy brings its main window to
// the front (restored when minimised) and answers, and the newcomer ends.
// A lock file decides which copy runs; the copies talk over a local socket.
// Files named to the newcomer are opened by the running copy.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace tavo {

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    // The application's name followed by this gives the socket's name.
    static constexpr const char* kMessageSuffix = "-it_SingleInstMsg";

    // `mainForm` is the window that comes to the front. The application
    // must have its name already. `folder` holds the lock file and the
    // socket; empty means the user's runtime folder.
    explicit TSingleInstance(QWidget* mainForm, const QString& folder = {});
    ~TSingleInstance() override;

    // The socket's full name.
    QString ServerName() const { return serverName_; }
    // True when this copy runs; false when it announced itself to the
    // running one and will end once the answer comes.
    bool IsFirst() const { return server_ != nullptr; }

    // A newcomer hands these files (full names) to the running copy with
    // its announcement; to be called before the message loop runs.
    void HandFiles(const QStringList& names) { handed_ = names; }

signals:
    // The running copy brought its window to the front for a newcomer.
    void Raised();
    // A newcomer named these files (full names) on its command line.
    void FilesHanded(const QStringList& names);

private:
    void listen();
    void announce();
    void newcomer();
    void bringToFront();

    QPointer<QWidget> mainForm_;
    QString serverName_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    QLocalSocket* socket_ = nullptr;
    QStringList handed_;
};

}  // namespace tavo
