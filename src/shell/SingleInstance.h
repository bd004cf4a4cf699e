#pragma once
// One copy of the program per user: the first copy holds a lock file and
// listens on a local socket named for the user, which only the user can
// reach; a later start hands its command-line parameters over that socket
// and ends. Also the rules that decide what the running copy does with
// parameters it receives.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// The local socket's name: one per user.
QString SingleInstanceServerName();

// The running copy's end.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &ServerName, QObject *parent = nullptr);
    ~SingleInstance() override;
    // Starts listening; a name left behind by a copy that crashed is taken
    // over. False when another copy holds the name.
    bool Listen();
    bool Listening() const;

    // The starting copy's end: hands Params to the running copy. True when a
    // running copy took them (the starting copy then ends); false when no
    // copy runs. Waits at most TimeoutMs for each step.
    static bool HandOver(const QString &ServerName, const QStringList &Params, int TimeoutMs = 3000);

    // Whether a start with these parameters runs as a copy of its own:
    // any of the first three parameters is "/NEW" (any case).
    static bool IgnoreInstance(const QStringList &Params);

Q_SIGNALS:
    // A later start handed these parameters over.
    void InstanceStarted(const QStringList &Params);

private:
    void onNewConnection();
    void onPeerReadyRead(QLocalSocket *peer);
    QString m_name;
    // Held while this copy listens: the name is this copy's alone.
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

// Later starts within 5 seconds of the last accepted one are ignored. Now is
// a millisecond tick count that may wrap round.
class InstanceStartGate {
public:
    bool Accept(quint32 Now);

private:
    bool m_any = false;
    quint32 m_last = 0;
};

// What the running copy does with the parameters of a start.
enum class ParamAction { None, ProcessMessages, OpenFile, ToTray };
// P1 "/C" processes messages; otherwise, with CloseToTray off or the window
// already in the tray, P1 is opened as a file; otherwise "/TRAY" among the
// three sends the window to the tray, and anything else opens P1 as a file.
ParamAction ParamsAction(const QString &P1, const QString &P2, const QString &P3, bool CloseToTray, bool InTray);
// Whether a file opens the import wizard: its extension is .CSV or .XLS (any case).
bool IsImportableFile(const QString &FileName);
// Whether any of the three is "/TRAY" (any case).
bool HasTraySwitch(const QString &P1, const QString &P2, const QString &P3);
