// The organization directory as a tree of departments, and the members of one department. Only
// members of the organization may read it.
#include "domain/Apis.h"
#include "domain/Context.h"
#include "http/Envelope.h"
#include "http/JsonFields.h"
#include "http/Router.h"
#include "store/Database.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <functional>

namespace ovix {

namespace {

// The organization is taken from the user's oldest membership (lowest membership id), and 0 means
// the user has none. A user in departments of two organizations only ever sees the first.
qint64 organizationOf(Database &db, qint64 uid)
{
    return db.scalar(QStringLiteral(R"(SELECT d.organization_id FROM department_members m
        JOIN departments d ON d.id = m.department_id WHERE m.uid = ? ORDER BY m.id LIMIT 1)"),
                     {uid})
        .toLongLong();
}

// fields is the JSON sent to the client. parentId is kept apart for walking the tree.
struct Department {
    QJsonObject fields;
    qint64 parentId = 0;
};

// Children are attached bottom-up from the flat list; a department whose parent is missing (or
// that would close a loop) is shown at the top level rather than lost.
QJsonArray departmentTree(Database &db, qint64 orgId)
{
    // order keeps the id order, so roots and children come out sorted by id.
    QList<qint64> order;
    QHash<qint64, Department> byId;
    QSqlQuery q = db.exec(QStringLiteral(
                              "SELECT id, parent_id, name, leader_uid FROM departments WHERE organization_id = ? ORDER BY id"),
                          {orgId});
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        order << id;
        byId.insert(id, {QJsonObject{{"id", id}, {"organizationId", orgId}, {"parentId", q.value(1).toLongLong()},
                                     {"name", q.value(2).toString()}, {"leaderUid", q.value(3).toLongLong()}},
                         q.value(1).toLongLong()});
    }
    // A node is a root when its parent is 0 or missing, or when walking up repeats a node.
    // Example: A under B and B under A makes both roots, and so does any C whose chain leads into
    // that loop.
    const auto isRoot = [&](qint64 id) {
        const qint64 parent = byId.value(id).parentId;
        if (parent == 0 || !byId.contains(parent))
            return true;
        QSet<qint64> seen{id};
        for (qint64 at = parent; at != 0 && byId.contains(at); at = byId.value(at).parentId) {
            if (seen.contains(at))
                return true;
            seen.insert(at);
        }
        return false;
    };
    // Only non-root children are followed, and their chains end without a loop, so the recursion
    // always ends. Every node scans the whole list, which costs quadratic time in the number of
    // departments.
    std::function<QJsonObject(qint64)> build = [&](qint64 id) {
        QJsonObject node = byId.value(id).fields;
        QJsonArray children;
        for (qint64 child : order)
            if (child != id && byId.value(child).parentId == id && !isRoot(child))
                children.append(build(child));
        node.insert("children", children);
        return node;
    };
    QJsonArray roots;
    for (qint64 id : order)
        if (isRoot(id))
            roots.append(build(id));
    return roots;
}

HttpResponse tree(ServerContext &c, HttpRequest &request)
{
    const qint64 orgId = organizationOf(c.db, request.userId);
    // A user in no department gets notFound instead of an empty tree.
    if (orgId == 0)
        return fail(code::notFound, QStringLiteral("您不在任何组织中"));
    const QString name = c.db.scalar(QStringLiteral("SELECT name FROM organizations WHERE id = ?"), {orgId}).toString();
    return ok(QJsonObject{{"id", orgId}, {"name", name}, {"departmentList", departmentTree(c.db, orgId)}});
}

HttpResponse members(ServerContext &c, HttpRequest &request)
{
    const qint64 departmentId = pathId(request, 0, "id");
    QSqlQuery d = c.db.exec(QStringLiteral(R"(SELECT d.name, o.id, o.name FROM departments d
        JOIN organizations o ON o.id = d.organization_id WHERE d.id = ?)"),
                            {departmentId});
    // A department of another organization answers the same notFound as a missing one, so other
    // directories stay hidden.
    if (!d.next() || d.value(1).toLongLong() != organizationOf(c.db, request.userId))
        return fail(code::notFound, QStringLiteral("部门不存在"));
    const QString departName = d.value(0).toString();
    const qint64 orgId = d.value(1).toLongLong();
    const QString orgName = d.value(2).toString();
    // The first query is finished before the member query runs on the same database.
    d.finish();
    QJsonArray list;
    // The inner join leaves out membership rows whose user no longer exists. Members are listed in
    // membership id order.
    QSqlQuery m = c.db.exec(QStringLiteral(R"(SELECT m.id, m.uid, u.name, m.title FROM department_members m
        JOIN users u ON u.id = m.uid WHERE m.department_id = ? ORDER BY m.id)"),
                            {departmentId});
    while (m.next())
        list.append(QJsonObject{{"id", m.value(0).toLongLong()}, {"uid", m.value(1).toLongLong()},
                                {"name", m.value(2).toString()}, {"departmentId", departmentId},
                                {"departName", departName}, {"title", m.value(3).toString()},
                                {"organizationId", orgId}, {"organizationName", orgName}});
    return ok(list);
}

} // namespace

void registerOrganizationApi(Router &router, ServerContext &c)
{
    // Both reads require a signed-in user, and the organization always comes from that user's
    // membership, never from the request.
    router.add("GET", "/organization", Access::User, withContext(c, tree));
    router.add("GET", "/organization/department/{id}/member", Access::User, withContext(c, members));
}

} // namespace ovix
