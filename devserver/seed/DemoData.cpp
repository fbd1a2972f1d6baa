/*
 * Fills an empty database with the demo world inside one transaction: people with avatars and
 * friendships, an organization tree, two groups with a robot, sticker packs, two service accounts
 * with menus and articles, and a few moments. Every step only inserts, using fixed ids that later
 * rows refer to, so the steps run in the order seedDemoData calls them, and running it twice would
 * insert the same ids again. Pictures go to the ObjectStore as files beside the rows.
 * isDatabaseEmpty reports whether any user row exists yet.
 */
#include "seed/DemoData.h"

#include "domain/Ids.h"
#include "domain/Passwords.h"
#include "seed/DemoPictures.h"
#include "seed/DemoStickers.h"
#include "storage/ObjectStore.h"
#include "store/Database.h"

#include <QCryptographicHash>
#include <QUuid>

namespace ovix {

namespace {

// One demo account. gender is stored verbatim in users.gender, and color fills the avatar badge.
struct DemoUser {
    qint64 id;
    const char *phone;
    const char *name;
    const char *motto;
    const char *gender;
    const char *color;
};

const DemoUser users[] = {
    {10000, "+8613800000000", "小澜", "有问必答，秒回是我的信条~", "0", "#4f8cff"},
    {10001, "+8613800000001", "林晓", "简单沟通，自在连接", "0", "#ff7a59"},
    {10002, "+8613800000002", "陈默", "代码改变世界", "1", "#36b37e"},
    {10003, "+8613800000003", "王芳", "生活需要仪式感", "0", "#c05bd6"},
    {10004, "+8613800000004", "赵磊", "产品就是要解决问题", "1", "#f2a900"},
};

void seedPeople(Database &db, ObjectStore &objects, const QString &password, int passwordRounds)
{
    // hashPassword is given the hex MD5 digest of the shared password rather than the plain text,
    // and every account is hashed with passwordRounds.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
    const qint64 now = nowMs();
    // The demo accounts share a password, not a salt: each hash stands on its own.
    for (const DemoUser &u : users) {
        db.exec(QStringLiteral(R"(INSERT INTO users (id, telephone, name, password_hash, motto, gender, created)
                                  VALUES (?, ?, ?, ?, ?, ?, ?))"),
                {u.id, QString::fromLatin1(u.phone), QString::fromUtf8(u.name), hashPassword(digest, passwordRounds),
                 QString::fromUtf8(u.motto), QString::fromLatin1(u.gender), now});
        // Each avatar is stored under the user's id as key. It is a round SVG badge of the name's
        // first character, e.g. 林 on #ff7a59 for 10001.
        objects.put(QStringLiteral("ovix-user-icon"), QString::number(u.id),
                    badgePicture(QString::fromUtf8(u.name).left(1), QString::fromLatin1(u.color)));
    }
    // 林晓, 陈默 and 王芳 are friends of each other; 小澜 is everybody's friend; 赵磊 only a colleague.
    const QList<QPair<qint64, qint64>> pairs = {{10001, 10002}, {10001, 10003}, {10002, 10003}, {10000, 10001},
                                                {10000, 10002}, {10000, 10003}, {10000, 10004}};
    // A friendship is stored as two rows, one per direction, so the seven pairs become fourteen
    // rows.
    for (const auto &[a, b] : pairs) {
        db.exec(QStringLiteral("INSERT INTO friends (uid, friend_id) VALUES (?, ?)"), {a, b});
        db.exec(QStringLiteral("INSERT INTO friends (uid, friend_id) VALUES (?, ?)"), {b, a});
    }
    // This has to run after the inserts because it updates an existing row. Only 林晓's row for 陈默
    // gets the alias; 陈默's row for 林晓 is left untouched.
    db.exec(QStringLiteral("UPDATE friends SET alias = '老陈' WHERE uid = 10001 AND friend_id = 10002"));
}

void seedOrganization(Database &db)
{
    db.exec(QStringLiteral("INSERT INTO organizations (id, name) VALUES (1, '澜歌科技')"));
    // parent_id links the departments into a tree: 前端组 (2) sits under 研发中心 (1), and the others
    // have parent 0. leader_uid names each department's leader.
    db.exec(QStringLiteral(R"(INSERT INTO departments (id, organization_id, parent_id, name, leader_uid) VALUES
        (1, 1, 0, '研发中心', 10002), (2, 1, 1, '前端组', 10001), (3, 1, 0, '产品部', 10004), (4, 1, 0, '市场部', 10003))"));
    db.exec(QStringLiteral(R"(INSERT INTO department_members (uid, department_id, title) VALUES
        (10002, 1, '技术总监'), (10001, 2, '前端工程师'), (10004, 3, '产品经理'), (10003, 4, '市场经理'))"));
}

void seedGroups(Database &db, ObjectStore &objects)
{
    const qint64 now = nowMs();
    db.exec(QStringLiteral(R"(INSERT INTO chat_groups (id, name, owner, notice, state, created) VALUES
        (1, '澜歌产品群', 10001, '欢迎加入澜歌产品群，需求评审每周三下午三点。', 0, ?),
        (2, '周末羽毛球', 10002, '', 0, ?))"),
            {now, now});
    // Each entry is {group_id, uid, type}. type is 1 exactly on the row of the user set as owner
    // in chat_groups: 10001 for group 1, 10002 for group 2.
    const QList<QList<qint64>> members = {{1, 10001, 1}, {1, 10002, 0}, {1, 10003, 0}, {1, 10004, 0},
                                          {2, 10002, 1}, {2, 10001, 0}, {2, 10003, 0}};
    for (const auto &m : members)
        db.exec(QStringLiteral("INSERT INTO group_members (group_id, uid, type, created) VALUES (?, ?, ?, ?)"),
                {m[0], m[1], m[2], now});
    // A fresh random uuid is made on each seeding. The robot's webhook path is built from the same
    // value, as /robot/hook/<uuid>.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    db.exec(QStringLiteral(R"(INSERT INTO group_robots (id, group_id, uid, name, uuid, webhook, state, created)
                              VALUES (1, 1, 10001, '小助手', ?, ?, 0, ?))"),
            {uuid, QStringLiteral("/robot/hook/") + uuid, now});
    // The robot logo is keyed by the robot's id, 1.
    objects.put(QStringLiteral("ovix-robot-logo"), QStringLiteral("1"), badgePicture(QStringLiteral("助"), "#5b6ee1"));
}

void seedServiceAccount(Database &db, ObjectStore &objects)
{
    db.exec(QStringLiteral(R"(INSERT INTO micro_servers (id, account, name, description, greet, webhook, website) VALUES
        (1, 'ovix_official', '澜歌服务号', '澜歌 IM+ 官方服务号：产品动态与使用帮助', '感谢关注澜歌服务号！', '/micro/hook/1', ''))"));
    db.exec(QStringLiteral(R"(INSERT INTO micro_menus (id, server_id, parent_id, name, type, code, content, sort) VALUES
        (1, 1, 0, '产品动态', 3, '', '澜歌 IM+ 3.2.0 已发布：群机器人、阅后即焚与服务号菜单都来了。', 1),
        (2, 1, 0, '使用帮助', 1, 'help', '', 2),
        (3, 1, 0, '联系我们', 1, 'contact', '', 3))"));
    objects.put(QStringLiteral("ovix-micro-server-icon"), QStringLiteral("1"), badgePicture(QStringLiteral("澜"), "#1f6feb"));
    // Everyone except 小澜 (10000) follows official account 1. Account 2 gets no subscriptions.
    for (const DemoUser &u : users)
        if (u.id != 10000)
            db.exec(QStringLiteral("INSERT INTO micro_subscriptions (uid, server_id) VALUES (?, 1)"), {u.id});
    // A second account nobody follows yet, so following, its articles and its menu kinds can be tried.
    db.exec(QStringLiteral(R"(INSERT INTO micro_servers (id, account, name, description, greet, webhook, website) VALUES
        (2, 'ovix_news', '澜歌资讯', '每周精选：团队协作与效率工具的新鲜事', '欢迎关注澜歌资讯，每周为您送上精选文章。', '/micro/hook/2', '/about'))"));
    // Menu 5 has no code or content and is the parent of menus 6 and 7, which gives account 2 a
    // two-level menu.
    db.exec(QStringLiteral(R"(INSERT INTO micro_menus (id, server_id, parent_id, name, type, code, content, sort) VALUES
        (4, 2, 0, '本周精选', 1, 'weekly', '', 1),
        (5, 2, 0, '更多', 0, '', '', 2),
        (6, 2, 5, '关于我们', 3, '', '澜歌资讯由澜歌团队编辑，每周一更新。', 1),
        (7, 2, 5, '官方网站', 2, '', '/about', 2))"));
    const qint64 now = nowMs();
    // The articles are stamped one second apart, so their created values differ. Their images
    // point at the icons stored under keys 1 and 2 in the same bucket.
    db.exec(QStringLiteral(R"(INSERT INTO micro_articles (server_id, title, image, url, created) VALUES
        (2, '远程协作的五个习惯', '/file/ovix-micro-server-icon/2', '/about', ?),
        (2, '如何写一条好的群公告', '/file/ovix-micro-server-icon/2', '/about', ?),
        (2, '澜歌 IM+ 3.2.0 更新说明', '/file/ovix-micro-server-icon/1', '/about', ?))"),
            {now - 2000, now - 1000, now});
    objects.put(QStringLiteral("ovix-micro-server-icon"), QStringLiteral("2"), badgePicture(QStringLiteral("资"), "#e8590c"));
}

void seedMomentsAndMutes(Database &db)
{
    const qint64 now = nowMs();
    const qint64 hour = 3600 * 1000;
    // Moments are back-dated from now. hour is 3,600,000 ms, so the three read as 26, 5 and 1 hour
    // old.
    db.exec(QStringLiteral(R"(INSERT INTO moments (uid, type, text, created) VALUES
        (10001, 3, '周末去爬山了，天气真好！', ?),
        (10002, 3, '新版本终于发布了，感谢大家的努力！', ?),
        (10003, 3, '推荐一本好书：《人月神话》。', ?))"),
            {now - 26 * hour, now - 5 * hour, now - hour});
    // 王芳 muted the badminton group.
    db.exec(QStringLiteral("INSERT INTO silent_notifications (uid, target_id, type) VALUES (10003, 2, 2)"));
}

} // namespace

bool isDatabaseEmpty(Database &db)
{
    // Only the users table is counted, so a database with users but nothing else counts as not
    // empty.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toLongLong() == 0;
}

void seedDemoData(Database &db, ObjectStore &objects, const QString &password, int passwordRounds)
{
    // Every insert in the steps below commits together at commit(). ObjectStore writes are plain
    // files and are not covered by the transaction.
    Transaction tx(db);
    seedPeople(db, objects, password, passwordRounds);
    seedOrganization(db);
    seedGroups(db, objects);
    // This must follow seedPeople, because the sticker seeding subscribes every existing users row
    // to the shared pack through INSERT … SELECT.
    seedDemoStickers(db, objects);
    seedServiceAccount(db, objects);
    seedMomentsAndMutes(db);
    tx.commit();
}

} // namespace ovix
