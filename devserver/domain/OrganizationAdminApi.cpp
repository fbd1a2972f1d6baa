// The operator's upkeep of an organization: its name, departments and members. Every member of the
// organization (and a member who leaves) hears of each change as a record 400 to 406, stored with the
// change and pushed after commit; `sender` is the organization, `content` the department or person changed.
//   400 organization renamed      401 department added      402 department changed
//   403 department removed        404 member added          405 member removed       406 member's title changed
#include "domain/AdminAccess.h"
#include "domain/Apis.h"
#include "domain/Context.h"
#include "domain/Delivery.h"
#include "domain/Ids.h"
#include "domain/Records.h"
#include "http/Envelope.h"
#include "http/JsonFields.h"
#include "http/Router.h"
#include "push/Codes.h"
#include "store/Database.h"

#include <QSet>

namespace ovix {

namespace {

constexpr int maxName = 64;
constexpr int maxTitle = 64;

// A missing department yields 0 and answers notFound. Callers use the returned organization both
// for parent checks and for choosing who is told.
qint64 organizationOfDepartment(Database &db, qint64 departmentId)
{
    const qint64 org = db.scalar(QStringLiteral("SELECT organization_id FROM departments WHERE id = ?"), {departmentId}).toLongLong();
    if (org == 0)
        notFound(QStringLiteral("部门不存在"));
    return org;
}

// DISTINCT means a user in several departments of the organization appears once.
QList<qint64> membersOf(Database &db, qint64 orgId)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(SELECT DISTINCT m.uid FROM department_members m
        JOIN departments d ON d.id = m.department_id WHERE d.organization_id = ?)"),
                          {orgId});
    QList<qint64> out;
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

QString nameOrFail(const JsonBody &body)
{
    // The length limit applies to the raw text, which is then trimmed, so a name of only spaces is
    // refused.
    const QString name = body.string(QStringLiteral("name"), maxName).trimmed();
    if (name.isEmpty())
        badInput(QStringLiteral("名称不能为空"));
    return name;
}

// A parent must be a department of the same organization that is not the department itself or below it.
void checkParent(Database &db, qint64 orgId, qint64 departmentId, qint64 parentId)
{
    if (parentId == 0)
        return;
    QSet<qint64> seen;
    for (qint64 at = parentId; at != 0; at = db.scalar(QStringLiteral("SELECT parent_id FROM departments WHERE id = ?"), {at}).toLongLong()) {
        // seen also stops a loop already stored in the table from walking forever.
        if (at == departmentId || seen.contains(at))
            badInput(QStringLiteral("上级部门不能是自己或下级部门"));
        seen.insert(at);
        // A missing ancestor reads as organization 0, so it is refused like a department of
        // another organization.
        if (db.scalar(QStringLiteral("SELECT organization_id FROM departments WHERE id = ?"), {at}).toLongLong() != orgId)
            badInput(QStringLiteral("上级部门不存在"));
    }
}

bool isMember(Database &db, qint64 uid, qint64 departmentId)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM department_members WHERE uid = ? AND department_id = ?"), {uid, departmentId})
        .isValid();
}

bool organizationExists(Database &db, qint64 orgId)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM organizations WHERE id = ?"), {orgId}).isValid();
}

void checkUser(Database &db, qint64 uid)
{
    // 0 means "no user" (for example no leader) and is accepted.
    if (uid != 0 && !userExists(db, uid))
        badInput(QStringLiteral("用户不存在"));
}

// Stores the records for everybody concerned inside the caller's transaction, then commits and pushes.
void tell(ServerContext &c, Transaction &tx, qint64 orgId, const QString &action, qint64 changed, QList<qint64> alsoTell = {})
{
    Outbox outbox;
    // Members are read inside the transaction after the change, so an added member is told and a
    // removed one is not unless passed in alsoTell.
    QList<qint64> people = membersOf(c.db, orgId);
    // alsoTell is merged without duplicates, so someone still in another department gets one
    // record.
    for (qint64 uid : alsoTell)
        if (!people.contains(uid))
            people << uid;
    // Each record has a fresh id, the changed id as content, the organization as sender and the
    // recipient as receiver.
    for (qint64 uid : people)
        outbox.add(uid, PushRecord{c.ids.next(), action, QString::number(changed), QString::number(orgId),
                                   QString::number(uid), QString(), QString(), QString::number(formats::Text), nowMs()});
    c.delivery.store(outbox);
    // tell commits the caller's transaction, so every change must come before it and the handler
    // must do nothing to the database afterwards.
    tx.commit();
    c.delivery.push(outbox);
}

HttpResponse renameOrganization(ServerContext &c, HttpRequest &request)
{
    const qint64 orgId = pathId(request, 0, "id");
    // The name is checked before the transaction opens.
    const QString name = nameOrFail(JsonBody(request));
    Transaction tx(c.db);
    if (!organizationExists(c.db, orgId))
        return fail(code::notFound, QStringLiteral("组织不存在"));
    c.db.exec(QStringLiteral("UPDATE organizations SET name = ? WHERE id = ?"), {name, orgId});
    tell(c, tx, orgId, actions::OrganizationRenamed, orgId);
    return ok();
}

HttpResponse addDepartment(ServerContext &c, HttpRequest &request)
{
    const qint64 orgId = pathId(request, 0, "id");
    const JsonBody body(request);
    const QString name = nameOrFail(body);
    // A parentId of 0 makes a top-level department, and a leaderUid of 0 leaves it without a
    // leader.
    const qint64 parentId = body.optionalInteger(QStringLiteral("parentId"), 0);
    const qint64 leader = body.optionalInteger(QStringLiteral("leaderUid"), 0);
    Transaction tx(c.db);
    if (!organizationExists(c.db, orgId))
        return fail(code::notFound, QStringLiteral("组织不存在"));
    checkParent(c.db, orgId, 0, parentId);
    checkUser(c.db, leader);
    const qint64 id = c.db.insert(
        QStringLiteral("INSERT INTO departments (organization_id, parent_id, name, leader_uid) VALUES (?, ?, ?, ?)"),
        {orgId, parentId, name, leader});
    tell(c, tx, orgId, actions::DepartmentAdded, id);
    return ok(id);
}

HttpResponse changeDepartment(ServerContext &c, HttpRequest &request)
{
    const qint64 id = pathId(request, 0, "id");
    const JsonBody body(request);
    Transaction tx(c.db);
    const qint64 orgId = organizationOfDepartment(c.db, id);
    // Only the fields present in the body are updated, each with its own check.
    if (body.has(QStringLiteral("name")))
        c.db.exec(QStringLiteral("UPDATE departments SET name = ? WHERE id = ?"), {nameOrFail(body), id});
    // Sending parentId 0 moves the department to the top level.
    if (body.has(QStringLiteral("parentId"))) {
        const qint64 parentId = body.optionalInteger(QStringLiteral("parentId"), 0);
        checkParent(c.db, orgId, id, parentId);
        c.db.exec(QStringLiteral("UPDATE departments SET parent_id = ? WHERE id = ?"), {parentId, id});
    }
    if (body.has(QStringLiteral("leaderUid"))) {
        const qint64 leader = body.optionalInteger(QStringLiteral("leaderUid"), 0);
        checkUser(c.db, leader);
        c.db.exec(QStringLiteral("UPDATE departments SET leader_uid = ? WHERE id = ?"), {leader, id});
    }
    // The change record is sent even when the body contained none of the three fields.
    tell(c, tx, orgId, actions::DepartmentChanged, id);
    return ok();
}

HttpResponse removeDepartment(ServerContext &c, HttpRequest &request)
{
    const qint64 id = pathId(request, 0, "id");
    Transaction tx(c.db);
    const qint64 orgId = organizationOfDepartment(c.db, id);
    // Refusing while members or sub-departments remain means a removal never leaves members or
    // children pointing at a missing department.
    if (c.db.scalar(QStringLiteral("SELECT 1 FROM department_members WHERE department_id = ?"), {id}).isValid() ||
        c.db.scalar(QStringLiteral("SELECT 1 FROM departments WHERE parent_id = ?"), {id}).isValid())
        return fail(code::conflict, QStringLiteral("部门下还有成员或下级部门"), 409);
    c.db.exec(QStringLiteral("DELETE FROM departments WHERE id = ?"), {id});
    tell(c, tx, orgId, actions::DepartmentRemoved, id);
    return ok();
}

HttpResponse addMember(ServerContext &c, HttpRequest &request)
{
    const qint64 departmentId = pathId(request, 0, "id");
    const JsonBody body(request);
    // The same user may belong to several departments, but only once to each.
    const qint64 uid = body.id(QStringLiteral("uid"));
    const QString title = body.optionalString(QStringLiteral("title"), {}, maxTitle).trimmed();
    Transaction tx(c.db);
    const qint64 orgId = organizationOfDepartment(c.db, departmentId);
    if (!userExists(c.db, uid))
        return fail(code::notFound, QStringLiteral("用户不存在"));
    if (isMember(c.db, uid, departmentId))
        return fail(code::conflict, QStringLiteral("已在该部门"), 409);
    c.db.exec(QStringLiteral("INSERT INTO department_members (uid, department_id, title) VALUES (?, ?, ?)"),
              {uid, departmentId, title});
    // The new member is already in membersOf here, so they receive the record too.
    tell(c, tx, orgId, actions::ColleagueAdded, uid);
    return ok();
}

HttpResponse removeMember(ServerContext &c, HttpRequest &request)
{
    const qint64 departmentId = pathId(request, 0, "id");
    const qint64 uid = pathId(request, 1, "uid");
    Transaction tx(c.db);
    const qint64 orgId = organizationOfDepartment(c.db, departmentId);
    if (!isMember(c.db, uid, departmentId))
        return fail(code::notFound, QStringLiteral("不在该部门"));
    c.db.exec(QStringLiteral("DELETE FROM department_members WHERE uid = ? AND department_id = ?"), {uid, departmentId});
    // After the delete the person is only in membersOf if they hold another department there, so
    // they are added to the recipients here.
    tell(c, tx, orgId, actions::ColleagueRemoved, uid, {uid});   // the one who left is concerned too
    return ok();
}

HttpResponse retitleMember(ServerContext &c, HttpRequest &request)
{
    const qint64 departmentId = pathId(request, 0, "id");
    const qint64 uid = pathId(request, 1, "uid");
    // A title of only spaces is stored as an empty title.
    const QString title = JsonBody(request).string(QStringLiteral("title"), maxTitle).trimmed();
    Transaction tx(c.db);
    const qint64 orgId = organizationOfDepartment(c.db, departmentId);
    if (!isMember(c.db, uid, departmentId))
        return fail(code::notFound, QStringLiteral("不在该部门"));
    c.db.exec(QStringLiteral("UPDATE department_members SET title = ? WHERE uid = ? AND department_id = ?"),
              {title, uid, departmentId});
    tell(c, tx, orgId, actions::ColleagueRetitled, uid);
    return ok();
}

// Every route here is the operator's: no user session, and the admin check before any of the request is read.
auto operatorOnly(ServerContext &c, HttpResponse (*handler)(ServerContext &, HttpRequest &))
{
    return withContext(c, [handler](ServerContext &context, HttpRequest &request) {
        requireAdmin(context.config, request);
        return handler(context, request);
    });
}

} // namespace

void registerOrganizationAdminApi(Router &router, ServerContext &c)
{
    // Renames and edits use PATCH, so clients change a field in place rather than replacing the
    // whole record.
    router.add("PATCH", "/admin/organization/{id}", Access::Public, operatorOnly(c, renameOrganization));
    router.add("POST", "/admin/organization/{id}/department", Access::Public, operatorOnly(c, addDepartment));
    router.add("PATCH", "/admin/department/{id}", Access::Public, operatorOnly(c, changeDepartment));
    router.add("DELETE", "/admin/department/{id}", Access::Public, operatorOnly(c, removeDepartment));
    router.add("POST", "/admin/department/{id}/member", Access::Public, operatorOnly(c, addMember));
    router.add("DELETE", "/admin/department/{id}/member/{uid}", Access::Public, operatorOnly(c, removeMember));
    router.add("PATCH", "/admin/department/{id}/member/{uid}", Access::Public, operatorOnly(c, retitleMember));
}

} // namespace ovix
