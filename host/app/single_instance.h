#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace ovix {

// One running host per user and profile. A later launch hands over to the running one ("reopen")
// and exits; the running one then shows its main window again.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the instance; false when a running one took the "reopen".
    bool claimOrHandOver();
    // Gives the name up (before a restart starts the next instance).
    void release();

signals:
    void reopenRequested();

private:
    bool notifyRunningInstance();

    QString m_name;
    QLocalServer *m_server = nullptr;
};

} // namespace ovix
