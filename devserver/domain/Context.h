#pragma once
// What endpoint families share. Each family is one file with a registerXxx(Router&, ServerContext&).
#include "app/ServerConfig.h"

namespace ovix {

class Database;
class Sessions;
class Delivery;
class IdGenerator;
class ObjectStore;
class UploadSigner;
class MessageService;
class AutoReplier;

struct ServerContext {
    Database &db;
    ServerConfig &config;
    Sessions &sessions;
    Delivery &delivery;
    IdGenerator &ids;
    ObjectStore &objects;
    UploadSigner &signer;
    MessageService &messages;
    AutoReplier &bots;
};

} // namespace ovix

#include "http/HttpTypes.h"

namespace ovix {
// Adapts a free handler function taking the context to a router handler.
template <typename Fn>
auto withContext(ServerContext &context, Fn handler)
{
    return [&context, handler](HttpRequest &request) { return handler(context, request); };
}
} // namespace ovix
