/*
 * Brings a SQLite file up to the current table layout inside one transaction. createSchema runs a
 * fixed list of CREATE ... IF NOT EXISTS statements and seeds the user id counter once. It then
 * uses addColumnIfMissing to add columns that older files lack. Every statement goes through
 * Database::exec, so any failure throws DbError and the Transaction rolls the whole upgrade back.
 * Running it again on a file that already has this layout leaves the data as it is.
 */
#include "store/Schema.h"

#include <QStringList>

namespace ovix {

namespace {

// Adds a column only when the table lacks it, because SQLite's ALTER TABLE ADD COLUMN fails on a
// column name that already exists. The definition must start with the column name followed by a
// space.
void addColumnIfMissing(Database &db, const QString &table, const QString &definition)
{
    // section takes the text before the first space, so "issued INTEGER NOT NULL DEFAULT 0" gives
    // "issued".
    const QString column = definition.section(' ', 0, 0);
    QSqlQuery q = db.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    // Each row of table_info describes one column of the table, and column 1 of that row holds the
    // column's name.
    while (q.next())
        if (q.value(1).toString() == column)
            return;
    // SQLite only accepts NOT NULL in ADD COLUMN together with a non-null default. Every
    // definition passed here has one, so existing rows receive 0.
    db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, definition));
}

} // namespace

// Works on a fresh or an existing data file. In the statement list, each referenced table is
// created before any table that refers to it.
void createSchema(Database &db)
{
    // Text columns are NOT NULL with '' defaults, which matches Database::run binding a null
    // QString as "". Composite primary keys such as (uid, friend_id) or (group_id, uid) allow at
    // most one row per pair. The sqlite_sequence insert must come after the users table, because
    // SQLite creates sqlite_sequence only once an AUTOINCREMENT table exists. Its NOT EXISTS guard
    // stops a rerun from resetting the counter of a file that already has users. Each index leads
    // with the columns its lookups filter on, such as kind and target for a conversation's
    // history.
    const QStringList statements = {
        // User ids start at 10000 so they never look like small test numbers.
        R"(CREATE TABLE IF NOT EXISTS users (
             id INTEGER PRIMARY KEY AUTOINCREMENT,
             telephone TEXT NOT NULL UNIQUE,
             name TEXT NOT NULL,
             password_hash TEXT NOT NULL,
             motto TEXT NOT NULL DEFAULT '',
             email TEXT NOT NULL DEFAULT '',
             gender TEXT NOT NULL DEFAULT '',
             created INTEGER NOT NULL))",
        R"(INSERT INTO sqlite_sequence (name, seq)
             SELECT 'users', 9999 WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'users'))",
        R"(CREATE TABLE IF NOT EXISTS sessions (
             token_hash TEXT PRIMARY KEY,
             uid INTEGER NOT NULL REFERENCES users(id),
             expires INTEGER NOT NULL))",
        // attempts: wrong guesses so far; issued: when the code was made, so a new one waits a while.
        R"(CREATE TABLE IF NOT EXISTS codes (
             telephone TEXT PRIMARY KEY,
             code TEXT NOT NULL,
             expires INTEGER NOT NULL,
             attempts INTEGER NOT NULL DEFAULT 0,
             issued INTEGER NOT NULL DEFAULT 0))",
        R"(CREATE TABLE IF NOT EXISTS friends (
             uid INTEGER NOT NULL REFERENCES users(id),
             friend_id INTEGER NOT NULL REFERENCES users(id),
             alias TEXT NOT NULL DEFAULT '',
             PRIMARY KEY (uid, friend_id)))",
        // A pending friend request; a second one from the same person replaces the first.
        R"(CREATE TABLE IF NOT EXISTS friend_requests (
             requester INTEGER NOT NULL REFERENCES users(id),
             target INTEGER NOT NULL REFERENCES users(id),
             message TEXT NOT NULL DEFAULT '',
             created INTEGER NOT NULL,
             PRIMARY KEY (requester, target)))",
        R"(CREATE TABLE IF NOT EXISTS organizations (
             id INTEGER PRIMARY KEY, name TEXT NOT NULL))",
        R"(CREATE TABLE IF NOT EXISTS departments (
             id INTEGER PRIMARY KEY,
             organization_id INTEGER NOT NULL REFERENCES organizations(id),
             parent_id INTEGER NOT NULL DEFAULT 0,
             name TEXT NOT NULL,
             leader_uid INTEGER NOT NULL DEFAULT 0))",
        R"(CREATE TABLE IF NOT EXISTS department_members (
             id INTEGER PRIMARY KEY AUTOINCREMENT,
             uid INTEGER NOT NULL REFERENCES users(id),
             department_id INTEGER NOT NULL REFERENCES departments(id),
             title TEXT NOT NULL DEFAULT '',
             UNIQUE (uid, department_id)))",
        R"(CREATE TABLE IF NOT EXISTS chat_groups (
             id INTEGER PRIMARY KEY AUTOINCREMENT,
             name TEXT NOT NULL,
             owner INTEGER NOT NULL REFERENCES users(id),
             notice TEXT NOT NULL DEFAULT '',
             state INTEGER NOT NULL DEFAULT 0,
             created INTEGER NOT NULL))",
        R"(CREATE TABLE IF NOT EXISTS group_members (
             group_id INTEGER NOT NULL REFERENCES chat_groups(id),
             uid INTEGER NOT NULL REFERENCES users(id),
             type INTEGER NOT NULL DEFAULT 0,
             alias TEXT NOT NULL DEFAULT '',
             created INTEGER NOT NULL,
             PRIMARY KEY (group_id, uid)))",
        R"(CREATE TABLE IF NOT EXISTS group_creations (
             owner INTEGER NOT NULL REFERENCES users(id),
             request_id TEXT NOT NULL,
             group_id INTEGER NOT NULL REFERENCES chat_groups(id),
             PRIMARY KEY (owner, request_id)))",
        R"(CREATE TABLE IF NOT EXISTS group_robots (
             id INTEGER PRIMARY KEY AUTOINCREMENT,
             group_id INTEGER NOT NULL REFERENCES chat_groups(id),
             uid INTEGER NOT NULL,
             name TEXT NOT NULL,
             uuid TEXT NOT NULL UNIQUE,
             webhook TEXT NOT NULL DEFAULT '',
             state INTEGER NOT NULL DEFAULT 0,
             created INTEGER NOT NULL))",
        R"(CREATE TABLE IF NOT EXISTS emoticons (
             id INTEGER PRIMARY KEY, name TEXT NOT NULL, description TEXT NOT NULL DEFAULT '',
             type INTEGER NOT NULL DEFAULT 0, state INTEGER NOT NULL DEFAULT 0))",
        R"(CREATE TABLE IF NOT EXISTS emoticon_items (
             id INTEGER PRIMARY KEY,
             emoticon_id INTEGER NOT NULL REFERENCES emoticons(id),
             name TEXT NOT NULL, type INTEGER NOT NULL DEFAULT 0))",
        R"(CREATE TABLE IF NOT EXISTS emoticon_subscriptions (
             uid INTEGER NOT NULL REFERENCES users(id),
             emoticon_id INTEGER NOT NULL REFERENCES emoticons(id),
             PRIMARY KEY (uid, emoticon_id)))",
        R"(CREATE TABLE IF NOT EXISTS micro_servers (
             id INTEGER PRIMARY KEY, account TEXT NOT NULL, name TEXT NOT NULL,
             description TEXT NOT NULL DEFAULT '', greet TEXT NOT NULL DEFAULT '',
             webhook TEXT NOT NULL DEFAULT '', website TEXT NOT NULL DEFAULT ''))",
        R"(CREATE TABLE IF NOT EXISTS micro_menus (
             id INTEGER PRIMARY KEY,
             server_id INTEGER NOT NULL REFERENCES micro_servers(id),
             parent_id INTEGER NOT NULL DEFAULT 0,
             name TEXT NOT NULL, type INTEGER NOT NULL, code TEXT NOT NULL DEFAULT '',
             content TEXT NOT NULL DEFAULT '', sort INTEGER NOT NULL DEFAULT 0))",
        R"(CREATE TABLE IF NOT EXISTS micro_subscriptions (
             uid INTEGER NOT NULL REFERENCES users(id),
             server_id INTEGER NOT NULL REFERENCES micro_servers(id),
             PRIMARY KEY (uid, server_id)))",
        R"(CREATE TABLE IF NOT EXISTS silent_notifications (
             uid INTEGER NOT NULL REFERENCES users(id),
             target_id INTEGER NOT NULL, type INTEGER NOT NULL,
             PRIMARY KEY (uid, target_id, type)))",
        R"(CREATE TABLE IF NOT EXISTS moments (
             id INTEGER PRIMARY KEY AUTOINCREMENT,
             uid INTEGER NOT NULL REFERENCES users(id),
             type INTEGER NOT NULL DEFAULT 0,
             text TEXT NOT NULL DEFAULT '',
             content TEXT NOT NULL DEFAULT '',
             metadata TEXT NOT NULL DEFAULT '',
             created INTEGER NOT NULL,
             visible_type INTEGER NOT NULL DEFAULT 0))",
        // The people chosen for a moment shown only to them (visible_type 2) or to all but them (3).
        R"(CREATE TABLE IF NOT EXISTS moment_visible_users (
             moment_id INTEGER NOT NULL REFERENCES moments(id),
             uid INTEGER NOT NULL,
             PRIMARY KEY (moment_id, uid)))",
        // type 0 comment, 1 reply to parent_id, 2 like; deleted: kept as a placeholder for its replies.
        R"(CREATE TABLE IF NOT EXISTS moment_comments (
             id INTEGER PRIMARY KEY AUTOINCREMENT,
             moment_id INTEGER NOT NULL REFERENCES moments(id),
             uid INTEGER NOT NULL REFERENCES users(id),
             type INTEGER NOT NULL,
             parent_id INTEGER NOT NULL DEFAULT 0,
             content TEXT NOT NULL DEFAULT '',
             deleted INTEGER NOT NULL DEFAULT 0,
             created INTEGER NOT NULL))",
        R"(CREATE INDEX IF NOT EXISTS moment_comments_by_moment ON moment_comments (moment_id, id))",
        // type 0: target may not see uid's moments; type 1: uid does not see target's.
        R"(CREATE TABLE IF NOT EXISTS moment_rules (
             uid INTEGER NOT NULL REFERENCES users(id),
             target_id INTEGER NOT NULL, type INTEGER NOT NULL,
             PRIMARY KEY (uid, target_id, type)))",
        // Chat history: one row per one-to-one (kind 0) or group (kind 3) message.
        R"(CREATE TABLE IF NOT EXISTS messages (
             id INTEGER PRIMARY KEY,
             kind INTEGER NOT NULL,
             sender INTEGER NOT NULL,
             target INTEGER NOT NULL,
             action TEXT NOT NULL,
             content TEXT NOT NULL,
             title TEXT NOT NULL DEFAULT '',
             format TEXT NOT NULL DEFAULT '0',
             extra TEXT NOT NULL DEFAULT '',
             age INTEGER NOT NULL DEFAULT 0,
             created INTEGER NOT NULL,
             revoked INTEGER NOT NULL DEFAULT 0,
             burn_at INTEGER NOT NULL DEFAULT 0))",
        R"(CREATE INDEX IF NOT EXISTS messages_by_target ON messages (kind, target, id))",
        R"(CREATE INDEX IF NOT EXISTS messages_by_sender ON messages (kind, sender, id))",
        // Records pushed to a user and not yet acknowledged, oldest first by seq.
        R"(CREATE TABLE IF NOT EXISTS offline_records (
             seq INTEGER PRIMARY KEY AUTOINCREMENT,
             owner INTEGER NOT NULL,
             id INTEGER NOT NULL,
             action TEXT NOT NULL,
             content TEXT NOT NULL DEFAULT '',
             sender TEXT NOT NULL DEFAULT '',
             receiver TEXT NOT NULL DEFAULT '',
             extra TEXT NOT NULL DEFAULT '',
             title TEXT NOT NULL DEFAULT '',
             format TEXT NOT NULL DEFAULT '',
             timestamp INTEGER NOT NULL))",
        R"(CREATE INDEX IF NOT EXISTS offline_by_owner ON offline_records (owner, id))",
        // Favorites: copies of messages a user kept; only their owner sees or removes them.
        R"(CREATE TABLE IF NOT EXISTS notes (
             id INTEGER PRIMARY KEY AUTOINCREMENT,
             uid INTEGER NOT NULL REFERENCES users(id),
             format INTEGER NOT NULL,
             content TEXT NOT NULL,
             extra TEXT NOT NULL DEFAULT '',
             created INTEGER NOT NULL))",
        R"(CREATE INDEX IF NOT EXISTS notes_by_owner ON notes (uid, format, id))",
        // What a service account has published; the newest reach a new follower as its article list.
        R"(CREATE TABLE IF NOT EXISTS micro_articles (
             id INTEGER PRIMARY KEY AUTOINCREMENT,
             server_id INTEGER NOT NULL REFERENCES micro_servers(id),
             title TEXT NOT NULL, image TEXT NOT NULL DEFAULT '', url TEXT NOT NULL DEFAULT '',
             created INTEGER NOT NULL))",
        // Who stored each uploaded object. Seeded objects have no row: they belong to no user.
        R"(CREATE TABLE IF NOT EXISTS stored_objects (
             bucket TEXT NOT NULL,
             key TEXT NOT NULL,
             owner INTEGER NOT NULL,
             PRIMARY KEY (bucket, key)))",
    };
    // All statements and column additions share one transaction. A DbError from any of them means
    // commit is never reached, so the Transaction destructor rolls back and the file is never left
    // half-upgraded.
    Transaction tx(db);
    // CREATE TABLE IF NOT EXISTS skips a table that already exists without comparing its columns,
    // which is why the addColumnIfMissing calls follow this loop.
    for (const QString &sql : statements)
        db.exec(sql);
    // Data directories made before codes counted attempts keep working.
    addColumnIfMissing(db, QStringLiteral("codes"), QStringLiteral("attempts INTEGER NOT NULL DEFAULT 0"));
    // On a newly created table these columns already come from the CREATE statement, so the call
    // finds them and returns without altering anything.
    addColumnIfMissing(db, QStringLiteral("codes"), QStringLiteral("issued INTEGER NOT NULL DEFAULT 0"));
    // Rows of moments that predate visible_type receive 0 here, the same default that new rows
    // get.
    addColumnIfMissing(db, QStringLiteral("moments"), QStringLiteral("visible_type INTEGER NOT NULL DEFAULT 0"));
    // burn_at: when a burn-after-reading message is gone for both people (0: not read yet, or no burn).
    addColumnIfMissing(db, QStringLiteral("messages"), QStringLiteral("burn_at INTEGER NOT NULL DEFAULT 0"));
    // Reached only when every statement succeeded; after this the destructor no longer rolls back.
    tx.commit();
}

} // namespace ovix
