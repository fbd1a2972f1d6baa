// Texts people type arrive as typed through every endpoint that stores one, whether the page sends it
// in the query (spaces as "+"), in a form or in JSON.
#include "TestServer.h"

#include <QUrl>

using namespace ovix;
using namespace ovix::test;

namespace {

// How pages encode a query or form value (URLSearchParams, and the request library's params).
QString formEncoded(const QString &text)
{
    // toPercentEncoding escapes everything but unreserved characters, so a space becomes "%20" and
    // is then swapped for "+", while a typed "+" is already "%2B" and stays distinct: "a+b c"
    // becomes "a%2Bb+c".
    return QString::fromLatin1(QUrl::toPercentEncoding(text).replace("%20", "+"));
}

QJsonObject memberOf(const QJsonObject &group, qint64 uid)
{
    // Answers an empty object when the uid is not in memberList, so a missing alias reads back as
    // an empty string.
    for (const QJsonValue &m : group["memberList"].toArray())
        if (m["uid"].toInteger() == uid)
            return m.toObject();
    return {};
}

} // namespace

class TextFields : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // Lin is the account that edits and owns the records; chen reads them back as another
        // user, and chen also posts the comments.
        lin = login("13800000001");
        chen = login("13800000002");
    }
    QByteArray lin, chen;
};

TEST_F(TextFields, EveryEditedTextArrivesAsTyped)
{
    // The texts hold the characters that break naive encoding: "+", "&", "=", "%", "#", "?",
    // surrounding spaces and emoji outside the BMP. size() counts UTF-16 units, so each emoji
    // counts twice toward maxLength.
    const QString texts[] = {
        "Lin Xiao 林晓",
        "a+b c++",
        "Tom & Jerry",
        "100% sure",
        "x=1&y=2",
        "  padded?#%2B ",
        QString::fromUtf8("🎉 party 👍"),
        QString(100, QChar(u'澜')),
    };
    // Each edit: how it is sent, where the stored text is read back, and how long a text it takes.
    struct Edit {
        const char *name;
        int maxLength;
        // Whether the server strips surrounding spaces before storing; the expectation then
        // compares against text.trimmed() instead of the text as sent.
        bool trimmed;
        std::function<HttpResult(const QString &)> send;
        std::function<QString()> readBack;
    };
    const Edit edits[] = {
        {"own name", 32, true,
         [&](const QString &t) { return http->send("PATCH", "/user/name?name=" + formEncoded(t), {}, lin); },
         [&] { return http->get("/user/10001", chen).data()["name"].toString(); }},
        {"own motto", 200, true,
         [&](const QString &t) { return http->send("PATCH", "/user/motto?motto=" + formEncoded(t), {}, lin); },
         [&] { return http->get("/user/10001", chen).data()["motto"].toString(); }},
        {"group name", 100, true,
         [&](const QString &t) { return http->send("PATCH", "/group/1/name?name=" + formEncoded(t), {}, lin); },
         [&] { return http->get("/group/1", chen).data()["name"].toString(); }},
        {"group notice", 2000, false,
         [&](const QString &t) { return http->post("/group/notice/add", {{"groupId", 1}, {"text", t}}, lin); },
         [&] { return http->get("/group/1", chen).data()["notice"].toString(); }},
        {"group nickname", 32, true,
         [&](const QString &t) { return http->post("/group/member/alias", {{"groupId", 1}, {"alias", t}}, lin); },
         [&] { return memberOf(http->get("/group/1", chen).data().toObject(), linxiao)["alias"].toString(); }},
        {"remark name", 32, true,
         [&](const QString &t) { return http->post("/friend/alias", {{"uid", chenmo}, {"alias", t}}, lin); },
         [&] { return http->get("/user/10002", lin).data()["alias"].toString(); }},
        {"moment text", 5000, false,
         [&](const QString &t) { return http->post("/moment", {{"type", 3}, {"text", t}}, lin); },
         [&] { return array(http->get("/moment/timeline/0", chen).data()).first()["text"].toString(); }},
        {"comment", 2000, false,
         [&](const QString &t) {
             // The moment id is looked up again on every send, and chen comments on the first
             // entry of lin's own moment list.
             const qint64 moment = array(http->get("/moment/list/me/0", lin).data()).first()["id"].toInteger();
             return http->post("/comment", {{"momentId", moment}, {"content", t}, {"type", 0}}, chen);
         },
         [&] {
             const QJsonObject moment = array(http->get("/moment/list/me/0", lin).data()).first().toObject();
             const QJsonArray comments = moment["commentList"].toArray();
             // A list with no comments reads as an empty string, so the comparison fails rather
             // than calling last() on an empty array.
             return comments.isEmpty() ? QString() : comments.last()["content"].toString();
         }},
        {"friend request", 200, true,
         [&](const QString &t) { return http->send("POST", "/friend/apply/10004?message=" + formEncoded(t), {}, lin); },
         [&] {
             // Logs in the 10004 account afresh on each read and takes the request text from the
             // last offline message it holds.
             const QJsonArray offline = array(http->get("/message/lookup/offline", login("13800000004")).data());
             return offline.isEmpty() ? QString() : offline.last()["content"].toString();
         }},
    };
    ASSERT_EQ(http->post("/moment", {{"type", 3}, {"text", "first"}}, lin).code(), 200);   // something to comment on
    for (const Edit &edit : edits) {
        for (const QString &text : texts) {
            const HttpResult answer = edit.send(text);
            const QString label = QString::fromLatin1(edit.name) + ": " + text;
            // Only texts longer than the limit are refused. The 100-character text is refused as
            // an own name (32) but stored as a group name (100).
            if (text.size() > edit.maxLength) {
                EXPECT_EQ(answer.code(), 400) << label.toStdString();   // too long for this field: refused, not cut
                continue;
            }
            ASSERT_EQ(answer.code(), 200) << label.toStdString() << answer.body.toStdString();
            // Edits of one kind overwrite the same record, so each readBack sees the text just
            // sent and not an earlier one.
            EXPECT_EQ(edit.readBack(), edit.trimmed ? text.trimmed() : text) << label.toStdString();
        }
    }
}
