#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One running program per user and X display. The first start holds a lock
// file and listens on a local socket beside it; a later start finds the lock
// taken and asks the running program, through the socket, to open its
// settings window. That request is the only one a client can make.
//
// The lock is an flock() on an open file, which the kernel drops when the
// process ends in any way, so a crashed program blocks no later start; the
// socket file it left behind is replaced.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // `directory` must be private to the user; `name` tells the lock and the
    // socket apart from those of other displays. With no directory there is
    // nowhere safe for them: the claim lets the program run unguarded.
    SingleInstance(const QString &directory, const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // A folder only this user can reach, or nothing (and why, in `problem`).
    // Qt's runtime folder when it gives one (it checks the folder's owner and
    // mode itself); else "quorrivel-<uid>" in `fallbackParent`, created with
    // mode 0700 and taken only while it is a real folder of this user that
    // nobody else may enter.
    static QString privateDirectory(const QString &qtRuntimeLocation, const QString &fallbackParent,
                                    QString *problem);
    // The same for this process: Qt's runtime location, else the temporary folder.
    static QString runtimeDirectory(QString *problem);
    // "quorrivel-<uid>-<display>", the display as the X server it reaches:
    // ":0", "unix:0" and ":0.1" are one server.
    static QString nameFor(const QString &display);

    enum class Claim {
        first,        // this process is the running one and takes requests
        alreadyTaken, // another live process is the running one
    };
    // Takes the lock; needs no application object, so that a later start
    // costs little more than this question. When the lock cannot be taken
    // for any reason but another holder (an unwritable directory), the
    // program runs on unguarded and says so.
    Claim claim();
    // Once claimed and the application object exists: takes requests.
    void listen();

    // Asks the running program to open its settings window; true once it has
    // taken the request, false when it does not answer within `timeoutMs`.
    // Needs no application object either.
    bool requestSettingsWindow(int timeoutMs = 5000);

    QString socketPath() const { return m_socketPath; }

signals:
    // A later start asked for the settings window.
    void settingsWindowRequested();

private:
    void acceptConnections();
    void readRequest(QLocalSocket *client);

    QString m_lockPath;
    QString m_socketPath;
    int m_lockFd = -1;
    std::unique_ptr<QLocalServer> m_server;
};
