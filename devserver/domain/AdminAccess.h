#pragma once
// The operator's endpoints (organization and service-account upkeep) need the operator's token, set with
// OVIX_ADMIN_TOKEN and sent as the "admin-token" header. Without a configured token they do not exist.
#include "http/HttpTypes.h"

namespace ovix {

struct ServerConfig;

// Throws ApiError: 404 when no operator token is configured, 403 for a missing or wrong one.
void requireAdmin(const ServerConfig &config, const HttpRequest &request);

} // namespace ovix
