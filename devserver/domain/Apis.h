/*
 * Declares one registration function per endpoint family. Each one takes the router and the shared
 * server context and adds that family's routes with router.add. Account, app-update and call
 * routes are added this way.
 */
#pragma once
// Endpoint families; adding a family is adding a file and a line in Server.cpp.
namespace ovix {

// Only references to these types appear here, so forward declarations are enough and the header
// includes nothing.
class Router;
struct ServerContext;

void registerAccountApi(Router &router, ServerContext &context);
void registerSnapshotApi(Router &router, ServerContext &context);
void registerMessageApi(Router &router, ServerContext &context);
void registerHistoryApi(Router &router, ServerContext &context);
void registerFileApi(Router &router, ServerContext &context);
void registerHookApi(Router &router, ServerContext &context);
void registerAppUpdateApi(Router &router, ServerContext &context);
void registerStickerApi(Router &router, ServerContext &context);
void registerFriendApi(Router &router, ServerContext &context);
void registerOrganizationApi(Router &router, ServerContext &context);
// CallApi keeps a reference to the context and its ringing and accepted calls in memory, so the
// context must outlive the router.
void registerCallApi(Router &router, ServerContext &context);
void registerGroupCallApi(Router &router, ServerContext &context);
void registerGroupApi(Router &router, ServerContext &context);
void registerMomentApi(Router &router, ServerContext &context);
void registerCommentApi(Router &router, ServerContext &context);
void registerFavoriteApi(Router &router, ServerContext &context);
void registerServiceAccountApi(Router &router, ServerContext &context);
void registerOrganizationAdminApi(Router &router, ServerContext &context);
void registerServiceAccountAdminApi(Router &router, ServerContext &context);

} // namespace ovix
