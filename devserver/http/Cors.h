#pragma once
#include "http/HttpTypes.h"

#include <QByteArray>

namespace ovix {
// The host's private origin and any loopback origin may call the API from a page.
bool isAllowedOrigin(const QByteArray &origin);
// Adds the CORS answer for a request that came with `origin` (nothing but "Vary" for a foreign one).
void addCorsHeaders(const QByteArray &origin, HttpResponse &response);
} // namespace ovix
