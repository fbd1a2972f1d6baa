#pragma once
#include <QByteArray>

namespace ovix {
// The host's private origin and any loopback origin may call the API from a page.
bool isAllowedOrigin(const QByteArray &origin);
} // namespace ovix
