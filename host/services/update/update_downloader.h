#pragma once

#include "services/update/update_download_state.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <functional>

namespace ovix {

// What the download needs from the desktop: where the user's Downloads folder is, and how to open a file with
// the default handler. Both answer an error text, empty on success.
struct UpdateDownloadEnv {
    std::function<QString(QString &folder)> downloadsFolder;
    std::function<QString(const QString &path)> openFile;
    std::chrono::milliseconds timeout = std::chrono::hours(1);
};

struct UpdateDownloadResult {
    bool ok = false;
    QString text; // the saved installer's path, or the error text
};

// The name the installer is saved under: the last component of `fileName`, or "ovix-update.bin" when that is
// blank or names no file.
QString installerFileName(const QString &fileName);

// Why a name cannot be saved under: a control character (NUL cuts the name short in the file system, others
// hide what the file is) or more than a file system takes. Empty when it can.
QString checkInstallerFileName(const QString &fileName);

// Whether an installer URL may be downloaded and run: a manifest must have announced it with a SHA-256, and it
// must come over https or from the same origin as that manifest. Empty when it may.
QString checkInstallerSource(const QString &url, const std::optional<UpdateDownloadState::Announcement> &announced);

// Downloads `url` into "<Downloads>/ovix-updates/<name>" through a hidden ".part" file, reporting progress,
// honouring `state.cancel` between chunks, checking the announced checksum and size, then opening the installer.
// Blocks the calling (pool) thread; runs its own event loop.
UpdateDownloadResult downloadUpdate(const QString &url, const QString &fileName, UpdateDownloadState &state,
                                    const UpdateDownloadEnv &env,
                                    const std::function<void(const QJsonObject &)> &progress);

} // namespace ovix
