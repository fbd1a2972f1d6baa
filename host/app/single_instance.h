#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace ovix {

// Where the instance's socket lives: in the user's private runtime directory, else in the profile
// directory. A bare name would put it in the shared temp directory, where another local user could
// take it first and receive every later launch's hand-over.
QString singleInstanceServerPath(const QString &runtimeDir, const QString &profileDir, const QString &name);

// One running host per user and profile. A later launch hands over to the running one ("reopen")
// and exits; the running one then shows its main window again.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // serverPath: the socket's full path (singleInstanceServerPath).
    explicit SingleInstance(QString serverPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the instance; false when a running one took the "reopen".
    bool claimOrHandOver();
    // Gives the name up (before a restart starts the next instance).
    void release();

signals:
    void reopenRequested();

private:
    bool notifyRunningInstance();

    QString m_path;
    QLocalServer *m_server = nullptr;
};

} // namespace ovix
