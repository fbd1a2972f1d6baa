// Favorites: keeping copies of messages of every kind, listing them by kind and page, removing them,
// and that each user sees and removes only their own.
#include "TestServer.h"

using namespace ovix;
using namespace ovix::test;

class Favorites : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        lin = login("13800000001");
        chen = login("13800000002");
    }
    HttpResult keep(int format, const QString &content, const QByteArray &token)
    {
        // Every note is kept with the same extra, a JSON object given as text; the data of the
        // result carries the new note's id.
        return http->post("/note/copy", {{"format", format}, {"content", content}, {"extra", R"({"subtitle":"陈默"})"}}, token);
    }
    QList<int> formats(const QString &query, const QByteArray &token)
    {
        QList<int> list;
        // Collects the format of each listed note in the order returned, so order, the format
        // filter and paging are all checked through this list.
        for (const QJsonValue &n : array(http->get("/note/list" + query, token).data()))
            list << n["format"].toInt();
        return list;
    }

    QByteArray lin, chen;
};

TEST_F(Favorites, KeptMessagesOfEveryKindAreListedNewestFirstByKindAndPage)
{
    const QString picture = R"({"key":"a.png","ow":640,"oh":480})";
    ASSERT_EQ(keep(0, "晚上一起吃饭", lin).code(), 200);
    const HttpResult kept = keep(1, picture, lin);
    ASSERT_EQ(kept.code(), 200);
    ASSERT_EQ(keep(4, R"({"key":"b.pdf","name":"方案.pdf"})", lin).code(), 200);
    ASSERT_EQ(keep(6, R"({"url":"https://example.com","title":"链接"})", lin).code(), 200);

    // Newest first: the link (6), the file (4), the picture (1), then the first text (0).
    const QJsonArray all = array(http->get("/note/list", lin).data());
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0]["format"].toInt(), 6);
    EXPECT_EQ(all[2]["content"].toString(), picture);
    EXPECT_EQ(all[3]["content"].toString(), "晚上一起吃饭");
    EXPECT_EQ(all[3]["extra"].toString(), R"({"subtitle":"陈默"})");
    EXPECT_GT(all[3]["timestamp"].toInteger(), 0);

    EXPECT_EQ(formats("?format=4", lin), QList<int>{4});
    EXPECT_EQ(formats("?format=0", lin), QList<int>{0});
    // page counts from 0. With size 2, page 0 holds the two newest, page 1 the next two, and page
    // 2 is empty.
    EXPECT_EQ(formats("?size=2&page=0", lin), (QList<int>{6, 4}));
    EXPECT_EQ(formats("?size=2&page=1", lin), (QList<int>{1, 0}));
    EXPECT_EQ(formats("?size=2&page=2", lin), QList<int>{});

    // The id is the picture's. After it is removed the list is {6, 4, 0}, and removing it again
    // answers 404.
    const qint64 id = kept.data()["id"].toInteger();
    EXPECT_EQ(http->send("DELETE", QString("/note/%1").arg(id), {}, lin).code(), 200);
    EXPECT_EQ(formats("", lin), (QList<int>{6, 4, 0}));
    EXPECT_EQ(http->send("DELETE", QString("/note/%1").arg(id), {}, lin).code(), 404);
}

TEST_F(Favorites, EachUserSeesAndRemovesOnlyTheirOwn)
{
    const qint64 id = keep(0, "林晓的收藏", lin).data()["id"].toInteger();
    ASSERT_GT(id, 0);
    const QString one = QString("/note/%1").arg(id);
    struct Case {
        const char *what;
        QByteArray method;
        QString path;
        QByteArray token;
        int code;
    };
    // The other user's delete comes before the owner's, so it is tried while the note still
    // exists; the owner's removal comes last.
    const QList<Case> cases = {
        {"another user's list is their own", "GET", "/note/list", chen, 200},
        {"another user cannot remove it", "DELETE", one, chen, 404},
        {"nobody signed in cannot list", "GET", "/note/list", {}, 401},
        {"nobody signed in cannot remove", "DELETE", one, {}, 401},
        {"the owner removes it", "DELETE", one, lin, 200},
    };
    for (const Case &c : cases) {
        const HttpResult r = http->send(c.method, c.path, {}, c.token);
        // Uses the envelope's code where it is nonzero, else the HTTP status.
        EXPECT_EQ(r.code() ? r.code() : r.status, c.code) << c.what;
        // The other user's list succeeds but holds none of this user's notes.
        if (c.method == "GET" && c.code == 200)
            EXPECT_TRUE(array(r.data()).isEmpty()) << c.what;
    }
}

TEST_F(Favorites, BadInputIsRefusedAndNothingIsKept)
{
    struct Case {
        const char *what;
        QJsonObject body;
    };
    const QList<Case> cases = {
        {"no format", {{"content", "x"}}},
        {"unknown format", {{"format", 99}, {"content", "x"}}},
        {"empty text", {{"format", 0}, {"content", "  "}}},
        {"picture that is not JSON", {{"format", 1}, {"content", "a.png"}}},
        {"extra that is not an object", {{"format", 0}, {"content", "x"}, {"extra", "陈默"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(http->post("/note/copy", c.body, lin).code(), 400) << c.what;
    EXPECT_EQ(http->get("/note/list?format=abc", lin).code(), 400);
    // After every refusal the list is still empty, so no refused call stored a note.
    EXPECT_TRUE(array(http->get("/note/list", lin).data()).isEmpty());
}
