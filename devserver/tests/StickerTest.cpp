// Sticker packs: the shop lists what is on sale, subscribing lands in the account snapshot, and a pack's
// stickers are open to those who may have it; the seeded pictures are real PNGs.
#include "TestServer.h"

#include "store/Database.h"

using namespace ovix;
using namespace ovix::test;

class Stickers : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        token = login("13800000001");
    }
    QList<qint64> snapshotPacks()
    {
        QList<qint64> ids;
        for (const QJsonValue &p : array(http->get("/account/data", token).data()["emoticonList"]))
            ids << p["id"].toInteger();
        return ids;
    }
    // Takes a pack off sale behind the server's back, the way an operator would.
    void takeOffSale(qint64 packId)
    {
        Database side;
        side.open(server->config().databasePath());
        side.exec(QStringLiteral("UPDATE emoticons SET state = 1 WHERE id = ?"), {packId});
    }
    QByteArray token;
};

TEST_F(Stickers, ShopListsPacksOnSaleAndSubscribingAddsOneToTheSnapshot)
{
    const HttpResult shop = http->get("/emoticon/mall/list/0", token);
    ASSERT_EQ(shop.code(), 200) << shop.body.toStdString();
    const QJsonArray packs = shop.data().toArray();
    ASSERT_EQ(packs.size(), 2);
    EXPECT_EQ(packs[1]["name"].toString(), QStringLiteral("圆圆脸"));
    EXPECT_FALSE(packs[1].toObject().contains("itemList"));
    EXPECT_TRUE(shop.envelope.contains("page"));
    EXPECT_TRUE(http->get("/emoticon/mall/list/1", token).data().toArray().isEmpty());

    EXPECT_EQ(snapshotPacks(), QList<qint64>({1}));
    EXPECT_EQ(http->send("POST", "/emoticon/2", {}, token).code(), 200);
    EXPECT_EQ(http->send("POST", "/emoticon/2", {}, token).code(), 200);   // twice is still one subscription
    EXPECT_EQ(snapshotPacks(), QList<qint64>({1, 2}));

    const QJsonArray items = http->get("/emoticon/item/list/2", token).data().toArray();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]["emoticonId"].toInteger(), 2);
    const HttpResult picture = http->get("/file/ovix-emoticon-item/" + QString::number(items[0]["id"].toInteger()));
    EXPECT_EQ(picture.headers.value("content-type"), "image/png");
    EXPECT_TRUE(picture.body.startsWith("\x89PNG\r\n\x1a\n"));
}

TEST_F(Stickers, AccessRules)
{
    // Without a session nothing answers.
    for (const auto &[method, path] : {std::pair<QByteArray, QString>{"GET", "/emoticon/mall/list/0"},
                                       {"POST", "/emoticon/2"},
                                       {"GET", "/emoticon/item/list/2"}})
        EXPECT_EQ(http->send(method, path).status, 401) << path.toStdString();

    // Unknown packs and bad pages are refused, not answered empty.
    EXPECT_EQ(http->send("POST", "/emoticon/99", {}, token).code(), 404);
    EXPECT_EQ(http->get("/emoticon/item/list/99", token).code(), 404);
    EXPECT_EQ(http->get("/emoticon/mall/list/-1", token).code(), 400);
    EXPECT_EQ(http->get("/emoticon/mall/list/x", token).code(), 400);

    // A pack off sale leaves the shop and cannot be newly had, but those who have it keep its stickers.
    takeOffSale(1);
    takeOffSale(2);
    EXPECT_TRUE(http->get("/emoticon/mall/list/0", token).data().toArray().isEmpty());
    EXPECT_EQ(http->send("POST", "/emoticon/2", {}, token).code(), 404);
    EXPECT_EQ(http->get("/emoticon/item/list/2", token).code(), 404);
    EXPECT_EQ(http->get("/emoticon/item/list/1", token).data().toArray().size(), 4);
    EXPECT_EQ(http->send("POST", "/emoticon/1", {}, token).code(), 200);
}
