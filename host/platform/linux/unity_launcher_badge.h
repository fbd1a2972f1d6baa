#pragma once

#include <QString>

#include <optional>

namespace ovix {

// The launcher badge through the com.canonical.Unity.LauncherEntry signal, which docks and panels
// (Ubuntu Dock, KDE, Plank, ...) read for the application's desktop file.
class UnityLauncherBadge {
public:
    explicit UnityLauncherBadge(QString desktopFileId);

    // nullopt hides the badge. Error text, empty on success.
    QString setCount(std::optional<qint64> count) const;

private:
    QString m_appUri;
};

} // namespace ovix
