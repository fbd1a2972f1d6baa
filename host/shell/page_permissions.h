#pragma once

#include <QUrl>

namespace ovix {

enum class PageFeature { Notifications, MediaCapture, Other };

// Which page features the host grants without asking: the client's own pages get notifications (when
// the desktop can show them) and microphone/camera capture (calls); every other origin gets nothing.
bool grantsFeature(const QUrl &securityOrigin, PageFeature feature, bool notificationsAvailable);

} // namespace ovix
