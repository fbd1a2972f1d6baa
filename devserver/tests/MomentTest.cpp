// Moments: who sees what (a table over the visibility choices and the per-person rules), posting and
// paging, comments, replies and likes with their pushes, and deleting.
#include "TestServer.h"

#include <QJsonDocument>

using namespace ovix;
using namespace ovix::test;

namespace {

// Serializes a value to compact JSON text; anything that is not an array is treated as an object,
// so a scalar becomes an empty object.
QString json(const QJsonValue &value)
{
    return value.isArray() ? QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact))
                           : QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// A picture in the moment bucket with original and thumbnail sizes, reused for posting and for the
// ten-picture case.
const QJsonObject picture{{"bucket", "ovix-moment-space"}, {"image", "u1.jpg"}, {"thumb", "u2.jpg"},
                          {"ow", 600}, {"oh", 300}, {"tw", 480}, {"th", 240}};

} // namespace

class Moments : public ServerTest {
public:
    void SetUp() override
    {
        ServerTest::SetUp();
        lin = login("13800000001");
        chen = login("13800000002");
        wang = login("13800000003");
        zhao = login("13800000004");
    }

    // Posts a text moment, type 3, and returns its id; chosen goes into the metadata's
    // visibleList, which visibility types 2 and 3 use.
    qint64 postText(const QByteArray &token, const QString &text, int visibleType = 0, const QJsonArray &chosen = {})
    {
        const HttpResult r = http->post("/moment", {{"type", 3}, {"text", text}, {"visibleType", visibleType},
                                                    {"metadata", json(QJsonObject{{"device", ""}, {"location", QJsonObject()}, {"visibleList", chosen}})}},
                                        token);
        EXPECT_EQ(r.code(), 200) << r.body.constData();
        return r.data().toInteger();
    }
    QList<qint64> ids(const HttpResult &r)
    {
        QList<qint64> out;
        for (const QJsonValue &m : r.data().toArray())
            out << m["id"].toInteger();
        return out;
    }
    // A moment counts as on the timeline only if it appears on its first page.
    bool timelineHas(const QByteArray &token, qint64 id) { return ids(http->get("/moment/timeline/0", token)).contains(id); }
    bool canOpen(const QByteArray &token, qint64 id) { return http->get(QString("/moment/%1").arg(id), token).code() == 200; }
    // Adds with POST or removes with DELETE a per-person rule of the given type against target,
    // acting as the owner of token.
    HttpResult rule(const QByteArray &method, qint64 target, int type, const QByteArray &token)
    {
        return http->send(method, QString("/moment/rule/%1/%2").arg(target).arg(type), {}, token);
    }

    QByteArray lin, chen, wang, zhao;
};

// 林晓, 陈默 and 王芳 are friends of each other; 赵磊 is only a colleague.
TEST_F(Moments, WhoSeesAMoment)
{
    struct Case {
        const char *name;
        int visibleType;
        QJsonArray chosen;
        std::function<void(Moments &)> before;
        bool chenSees, wangSees;
    };
    // Types 0 to 3 cover everyone, only the author, only the chosen and all but the chosen; the
    // last two cases use rules instead, type 0 set by the author to bar chen and type 1 set by
    // chen to skip the author.
    const Case cases[] = {
        {"everyone", 0, {}, nullptr, true, true},
        {"only me", 1, {}, nullptr, false, false},
        {"only chosen", 2, {chenmo}, nullptr, true, false},
        {"all but chosen", 3, {chenmo}, nullptr, false, true},
        {"author bars 陈默", 0, {}, [](Moments &t) { t.rule("POST", chenmo, 0, t.lin); }, false, true},
        {"陈默 skips the author", 0, {}, [](Moments &t) { t.rule("POST", linxiao, 1, t.chen); }, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // before runs ahead of posting so its rule is already in force.
        if (c.before)
            c.before(*this);
        const qint64 id = postText(lin, QString::fromUtf8(c.name), c.visibleType, c.chosen);
        EXPECT_EQ(timelineHas(chen, id), c.chenSees);
        EXPECT_EQ(timelineHas(wang, id), c.wangSees);
        EXPECT_EQ(canOpen(wang, id), c.wangSees);
        EXPECT_TRUE(timelineHas(lin, id));
        // zhao is only a colleague, so in every case the moment stays off his timeline, detail and
        // album view, and his like attempt answers 404.
        EXPECT_FALSE(timelineHas(zhao, id));
        EXPECT_FALSE(canOpen(zhao, id));
        EXPECT_FALSE(ids(http->get("/moment/list/other/10001/0", zhao)).contains(id));
        EXPECT_EQ(http->post("/comment/praise/" + QString::number(id), {}, zhao).code(), 404);
        // Both rules are removed after each case so one case's rule cannot leak into the next; the
        // answers are not checked, so removing an absent rule does not fail the test.
        rule("DELETE", chenmo, 0, lin);
        rule("DELETE", linxiao, 1, chen);
    }
    // Skipping someone hides them from the timeline, not from their album.
    rule("POST", linxiao, 1, chen);
    const qint64 skipped = postText(lin, "album");
    EXPECT_FALSE(timelineHas(chen, skipped));
    EXPECT_TRUE(ids(http->get("/moment/list/other/10001/0", chen)).contains(skipped));
}

TEST_F(Moments, PostingPushesToFriendsAndPagesNewestFirst)
{
    // Both devices are bound before posting so chen's push is caught and zhao's can be shown never
    // to arrive.
    PushClient chenDevice(pushUrl(chen));
    ASSERT_EQ(chenDevice.bind(chenmo), "200");
    PushClient zhaoDevice(pushUrl(zhao));
    ASSERT_EQ(zhaoDevice.bind(zhaolei), "200");

    // A picture post, type 0, sends its picture as JSON text in content; the detail returns that
    // text with the thumb key intact.
    const HttpResult posted = http->post("/moment", {{"type", 0}, {"text", "山顶"}, {"visibleType", 0}, {"content", json(picture)},
                                                     {"metadata", "{\"device\":\"\",\"location\":{}}"}},
                                         lin);
    ASSERT_EQ(posted.code(), 200);
    const qint64 id = posted.data().toInteger();
    const auto pushed = chenDevice.waitFor("500", QString::number(id));
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->extra, "10001");
    const QJsonObject moment = http->get(QString("/moment/%1").arg(id), chen).data().toObject();
    EXPECT_EQ(moment["type"].toInt(), 0);
    EXPECT_EQ(QJsonDocument::fromJson(moment["content"].toString().toUtf8()).object()["thumb"].toString(), "u2.jpg");
    EXPECT_TRUE(moment["commentList"].toArray().isEmpty());

    // 11 more text posts make 12 by lin, plus a seeded one: 13 at 10 per page gives 2 pages,
    // newest first, with 3 on page 1.
    for (int i = 0; i < 11; ++i)
        postText(lin, QString("第 %1 条").arg(i));
    const HttpResult first = http->get("/moment/list/me/0", lin);
    EXPECT_EQ(first.data().toArray().size(), 10);
    EXPECT_EQ(first.data()[0]["text"].toString(), "第 10 条");
    EXPECT_EQ(first.envelope.value("page")["countPage"].toInt(), 2);   // 12 own posts plus the seeded one
    const HttpResult second = http->get("/moment/list/me/1", lin);
    EXPECT_EQ(second.data().toArray().size(), 3);
    EXPECT_EQ(second.envelope.value("page")["currentPage"].toInt(), 1);

    // zhao, a colleague, gets no post push within 300 ms.
    EXPECT_FALSE(zhaoDevice.waitFor("500", {}, 300));
}

TEST_F(Moments, BadPostsAreRefusedAndStoreNothing)
{
    // The cases cover blank text, an unknown type, a picture in another bucket, a key with a
    // parent step, ten pictures, a non-web link, and visibility 2 with no visibleList.
    const QJsonObject otherBucket{{"bucket", "ovix-user-icon"}, {"image", "a.jpg"}, {"thumb", "b.jpg"}};
    const QJsonObject escaping{{"bucket", "ovix-moment-space"}, {"image", "../x"}, {"thumb", "b.jpg"}};
    const struct {
        const char *name;
        QJsonObject body;
    } cases[] = {
        {"empty text", {{"type", 3}, {"text", "  "}}},
        {"unknown type", {{"type", 7}, {"text", "x"}}},
        {"picture of another bucket", {{"type", 0}, {"content", json(otherBucket)}}},
        {"key leaving the bucket", {{"type", 0}, {"content", json(escaping)}}},
        {"ten pictures", {{"type", 4}, {"content", json(QJsonArray{picture, picture, picture, picture, picture, picture, picture, picture, picture, picture})}}},
        {"not a web address", {{"type", 1}, {"content", json(QJsonObject{{"link", "javascript:alert(1)"}, {"title", "t"}})}}},
        {"chosen visibility without people", {{"type", 3}, {"text", "x"}, {"visibleType", 2}, {"metadata", "{}"}}},
    };
    // Comparing lin's own total before and after shows none of the refused posts was stored.
    const int before = http->get("/moment/list/me/0", lin).envelope.value("page")["count"].toInt();
    for (const auto &c : cases)
        EXPECT_EQ(http->post("/moment", c.body, lin).code(), 400) << c.name;
    EXPECT_EQ(http->get("/moment/list/me/0", lin).envelope.value("page")["count"].toInt(), before);
}

TEST_F(Moments, CommentsRepliesAndLikesReachThePeopleConcerned)
{
    PushClient linDevice(pushUrl(lin));
    ASSERT_EQ(linDevice.bind(linxiao), "200");
    PushClient chenDevice(pushUrl(chen));
    ASSERT_EQ(chenDevice.bind(chenmo), "200");
    const qint64 id = postText(lin, "今天");

    // The body names linxiao as uid, yet the stored comment must belong to chen.
    const HttpResult commented = http->post("/comment", {{"content", "好"}, {"momentId", id}, {"type", "0"}, {"uid", linxiao}}, chen);
    ASSERT_EQ(commented.code(), 200);
    const qint64 commentId = commented.data().toInteger();
    EXPECT_GT(commented.envelope["timestamp"].toInteger(), 0);
    // lin's device is told of the comment, with the comment id as content and lin's id in extra.
    const auto toAuthor = linDevice.waitFor("502", QString::number(id));
    ASSERT_TRUE(toAuthor);
    EXPECT_EQ(toAuthor->content, QString::number(commentId));
    EXPECT_EQ(toAuthor->extra, "10001");   // the moment's author: it concerns 林晓
    // The comment names 陈默 as its author whatever the body said.
    EXPECT_EQ(http->get(QString("/comment/%1").arg(commentId), lin).data()["uid"].toInteger(), chenmo);

    // 林晓 answers 陈默: 陈默 hears of it as the one answered.
    const HttpResult replied = http->post("/comment", {{"content", "谢谢"}, {"momentId", id}, {"type", "1"}, {"parentId", commentId}}, lin);
    ASSERT_EQ(replied.code(), 200);
    // The reply reaches chen with chen's id in title, marking him as the one answered.
    const auto toChen = chenDevice.waitFor("502", QString::number(id));
    ASSERT_TRUE(toChen);
    EXPECT_EQ(toChen->title, "10002");

    const HttpResult liked = http->post(QString("/comment/praise/%1").arg(id), {{"momentId", id}}, wang);
    ASSERT_EQ(liked.code(), 200);
    // Liking the same moment twice gives 409.
    EXPECT_EQ(http->post(QString("/comment/praise/%1").arg(id), {{"momentId", id}}, wang).code(), 409);

    // Only the author of a comment removes it; with a reply hanging on it, it stays as a placeholder.
    EXPECT_EQ(http->send("DELETE", QString("/comment/%1").arg(commentId), {}, lin).code(), 403);
    // Clearing older records ensures the 503 found next comes from this deletion.
    linDevice.records.clear();
    ASSERT_EQ(http->send("DELETE", QString("/comment/%1").arg(commentId), {}, chen).code(), 200);
    ASSERT_TRUE(linDevice.waitFor("503", QString::number(id)));
    // Unliking removes the like outright.
    ASSERT_EQ(http->send("DELETE", QString("/comment/%1").arg(liked.data().toInteger()), {}, wang).code(), 200);

    // Two comments remain: chen's, kept as a deleted placeholder because the reply hangs on it,
    // and the reply itself; wang's like is gone entirely.
    const QJsonArray comments = http->get(QString("/moment/%1").arg(id), lin).data()["commentList"].toArray();
    ASSERT_EQ(comments.size(), 2);
    EXPECT_EQ(comments[0]["id"].toInteger(), commentId);
    EXPECT_TRUE(comments[0]["deleted"].toBool());
    EXPECT_EQ(comments[1]["parentId"].toInteger(), commentId);
    // A placeholder cannot be answered.
    EXPECT_EQ(http->post("/comment", {{"content", "?"}, {"momentId", id}, {"type", "1"}, {"parentId", commentId}}, wang).code(), 404);
}

TEST_F(Moments, OnlyTheAuthorDeletesAndFriendsHearOfIt)
{
    const qint64 id = postText(lin, "删掉");
    http->post("/comment", {{"content", "好"}, {"momentId", id}, {"type", "0"}}, chen);
    // wang binds only after the post, so the push awaited below is the deletion notice.
    PushClient wangDevice(pushUrl(wang));
    ASSERT_EQ(wangDevice.bind(wangfang), "200");
    // chen can see the moment but did not write it, so 403; zhao cannot see it at all, so 404.
    EXPECT_EQ(http->send("DELETE", QString("/moment/%1").arg(id), {}, chen).code(), 403);
    EXPECT_EQ(http->send("DELETE", QString("/moment/%1").arg(id), {}, zhao).code(), 404);
    ASSERT_EQ(http->send("DELETE", QString("/moment/%1").arg(id), {}, lin).code(), 200);
    ASSERT_TRUE(wangDevice.waitFor("501", QString::number(id)));
    EXPECT_FALSE(canOpen(chen, id));
}

TEST_F(Moments, TheChosenPeopleStayTheAuthorsOwn)
{
    // Visibility 3 with wangfang chosen hides the moment from wangfang only, so chen may still
    // open it.
    const qint64 id = postText(lin, "给陈默", 3, {wangfang});
    const auto metadataOf = [&](const QByteArray &token) {
        return QJsonDocument::fromJson(http->get(QString("/moment/%1").arg(id), token).data()["metadata"].toString().toUtf8()).object();
    };
    EXPECT_EQ(metadataOf(lin)["visibleList"].toArray(), QJsonArray{wangfang});
    // Only the author's copy of the metadata keeps visibleList; other viewers get it without that
    // key.
    EXPECT_FALSE(metadataOf(chen).contains("visibleList"));
}
