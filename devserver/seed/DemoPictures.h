#pragma once
// Small SVG pictures for the demo's avatars, logos and stickers, so a first run shows faces
// instead of broken images.
#include <QByteArray>
#include <QString>

namespace ovix {
QByteArray badgePicture(const QString &text, const QString &color, bool round = true);
} // namespace ovix
