#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace ovix {

// Where the client connects. Each address is looked up on its own: a flag, then the user's
// configuration file, then the system's (the platform's `PlatformDefaults`); what none of them gives stays the client's built-in default.
struct ServerAddresses {
    QString apiBase; // http or https
    QString pushUrl; // ws or wss

    QJsonObject asSiteConfig() const; // only the keys that are set
};

bool isApiAddress(const QString &text);
bool isPushAddress(const QString &text);

// Reads the [server] group of an INI file. A missing file gives nothing; an address of the wrong kind is
// left out and described in `problems` (file and key), so a typo never points the client somewhere odd.
ServerAddresses readServerAddresses(const QString &path, QStringList *problems);

// Fills what `given` lacks from the files, first file first.
ServerAddresses withConfiguredAddresses(ServerAddresses given, const QStringList &files, QStringList *problems);

// Writes both addresses to the user's file, keeping its other settings. Answers an error text or "".
QString saveServerAddresses(const QString &path, const ServerAddresses &addresses);

} // namespace ovix
