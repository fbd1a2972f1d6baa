// Object store: signed upload, download with a file name, signature and key checks, size limits,
// and the update files.
#include "TestServer.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

using namespace ovix;
using namespace ovix::test;

class Files : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        token = login("13800000001");
    }
    HttpResult sign(const QString &bucket, const QString &key, const QByteArray &as)
    {
        QUrlQuery query;
        query.addQueryItem("bucket", bucket);
        query.addQueryItem("name", key);
        // QUrlQuery with FullyEncoded carries slashes, dots, spaces and empty keys to the server
        // as given, so the key checks see the raw key.
        return http->get("/file/upload/sign?" + query.toString(QUrl::FullyEncoded), as);
    }
    QJsonObject grant(const QString &bucket, const QString &key)
    {
        const HttpResult r = sign(bucket, key, token);
        EXPECT_EQ(r.code(), 200) << r.body.toStdString();
        // The returned object holds the upload host and the signed parameters.
        return r.data().toObject();
    }
    HttpResult upload(const QJsonObject &parameters, const QByteArray &data, const QString &host = {})
    {
        const QByteArray boundary = "----ovixtestboundary";
        QByteArray body;
        // Each signed parameter becomes its own form field, followed by the file part named file
        // and typed image/png.
        for (auto it = parameters.begin(); it != parameters.end(); ++it)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + it.key().toUtf8() + "\"\r\n\r\n" +
                    it.value().toString().toUtf8() + "\r\n";
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"file.png\"\r\n"
                "Content-Type: image/png\r\n\r\n" + data + "\r\n--" + boundary + "--\r\n";
        // An absolute host is cut back to its path by removing base(), so it must start with
        // base(); the first test checks that a grant's host does.
        const QString path = host.isEmpty() ? QStringLiteral("/file/upload") : host.mid(base().size());
        return http->send("POST", path, body, token, {{"Content-Type", "multipart/form-data; boundary=" + boundary}});
    }
    QByteArray token;
};

TEST_F(Files, UploadThenDownloadWithAName)
{
    const QJsonObject g = grant("ovix-chat-space", "2026/12/abc.png");
    EXPECT_EQ(g["host"].toString(), base() + "/file/upload");
    // The length 19 is the 8 bytes of the PNG signature plus the 11 characters of -some-bytes.
    const QByteArray data("\x89PNG\r\n\x1a\n-some-bytes", 19);
    const HttpResult stored = upload(g["parameters"].toObject(), data, g["host"].toString());
    ASSERT_EQ(stored.code(), 200) << stored.body.toStdString();

    const HttpResult plain = http->get("/file/ovix-chat-space/2026/12/abc.png");
    EXPECT_EQ(plain.body, data);
    EXPECT_EQ(plain.headers.value("content-type"), "image/png");
    EXPECT_EQ(plain.headers.value("x-content-type-options"), "nosniff");
    const HttpResult named = http->get("/file/ovix-chat-space/2026/12/abc.png?name=%E6%8A%A5%E5%91%8A.pdf");
    // The plain filename holds an ASCII fallback. filename* holds the percent-encoded UTF-8 name
    // exactly as it was given in the query.
    EXPECT_EQ(named.headers.value("content-disposition"),
              "attachment; filename=\"__.pdf\"; filename*=UTF-8''%E6%8A%A5%E5%91%8A.pdf");
    EXPECT_EQ(http->get("/file/ovix-chat-space/2026/12/missing.png").status, 404);
}

TEST_F(Files, ForgedOrStaleGrantsStoreNothing)
{
    const QJsonObject parameters = grant("ovix-chat-space", "k1.png")["parameters"].toObject();
    const struct {
        const char *field;
        QString value;
    } tampered[] = {{"key", "k2.png"}, {"bucket", "ovix-moment-space"}, {"signature", QString(64, 'a')},
                    {"expires", "9999999999"}, {"signature", ""}, {"uploader", "10002"}};
    for (const auto &t : tampered) {
        QJsonObject p = parameters;
        p[t.field] = t.value;
        const HttpResult r = upload(p, "data");
        EXPECT_EQ(r.code(), 403) << t.field;
    }
    // Neither the swapped key nor the swapped bucket received anything.
    EXPECT_EQ(http->get("/file/ovix-chat-space/k2.png").status, 404);
    EXPECT_EQ(http->get("/file/ovix-moment-space/k1.png").status, 404);
    // A body that is not multipart is refused with 400 before any signature check matters.
    EXPECT_EQ(http->send("POST", "/file/upload", "not a form", token, {{"Content-Type", "text/plain"}}).code(), 400);
}

TEST_F(Files, GrantsCheckBucketKeyAndOwner)
{
    const struct {
        const char *bucket;
        const char *key;
        int code;
    } cases[] = {{"ovix-chat-space", "../devserver.sqlite", 400}, {"ovix-chat-space", "/etc/passwd", 400},
                 {"ovix-chat-space", "a/../../b", 400},         {"ovix-chat-space", ".hidden", 400},
                 {"ovix-chat-space", "a b.png", 400},           {"ovix-chat-space", "", 400},
                 {"no-such-bucket", "a.png", 400},              {"ovix-user-icon", "10002", 403},
                 {"ovix-user-icon", "10001", 200},              {"ovix-chat-space", "a/b/c.png", 200}};
    for (const auto &c : cases) {
        QUrlQuery query;
        query.addQueryItem("bucket", c.bucket);
        query.addQueryItem("name", c.key);
        EXPECT_EQ(http->get("/file/upload/sign?" + query.toString(QUrl::FullyEncoded), token).code(), c.code)
            << c.bucket << " " << c.key;
    }
    // An encoded .. in the download path does not leave the bucket, and a path with an extra
    // leading segment finds nothing.
    EXPECT_EQ(http->get("/file/ovix-chat-space/%2E%2E/devserver.sqlite").status, 404);
    EXPECT_EQ(http->get("/file/files/ovix-user-icon/10001").status, 404);
}

TEST_F(Files, NobodyReplacesAnotherUsersObjectOrASeededOne)
{
    const QByteArray chen = login("13800000002");
    ASSERT_EQ(upload(grant("ovix-chat-space", "shared/report.pdf")["parameters"].toObject(), "lin 1").code(), 200);

    const struct {
        const char *bucket;
        const char *key;
        QByteArray as;
    } refused[] = {{"ovix-chat-space", "shared/report.pdf", chen},   // a file 林晓 shared
                   {"ovix-micro-server-icon", "1", chen},            // seeded: nobody's
                   {"ovix-micro-server-icon", "1", token},
                   {"ovix-emoticon-item", "1", token},
                   {"ovix-robot-logo", "1", token}};
    for (const auto &r : refused) {
        const HttpResult answer = sign(r.bucket, r.key, r.as);
        EXPECT_EQ(answer.code(), 403) << r.bucket << " " << r.key;
        // Each refusal also explains itself in the envelope's message.
        EXPECT_FALSE(answer.envelope["message"].toString().isEmpty());
    }
    const QByteArray seededIcon = http->get("/file/ovix-micro-server-icon/1").body;
    EXPECT_FALSE(seededIcon.isEmpty());

    // The one who stored a file may replace it.
    EXPECT_EQ(upload(grant("ovix-chat-space", "shared/report.pdf")["parameters"].toObject(), "lin 2").code(), 200);
    EXPECT_EQ(http->get("/file/ovix-chat-space/shared/report.pdf").body, "lin 2");

    // Two grants for one free key: the first upload takes it, the other is refused.
    const QJsonObject linGrant = grant("ovix-moment-space", "m/1.png")["parameters"].toObject();
    const QJsonObject chenGrant = sign("ovix-moment-space", "m/1.png", chen).data()["parameters"].toObject();
    // Both grants were issued while the key was free. Whoever uploads first owns it, so the
    // earlier grant is refused at upload time.
    EXPECT_EQ(upload(chenGrant, "chen").code(), 200);
    EXPECT_EQ(upload(linGrant, "lin").code(), 403);
    EXPECT_EQ(http->get("/file/ovix-moment-space/m/1.png").body, "chen");
    // None of the refused grants touched the seeded icon.
    EXPECT_EQ(http->get("/file/ovix-micro-server-icon/1").body, seededIcon);
}

TEST_F(Files, EachBucketHasASizeLimit)
{
    const QJsonObject avatar = grant("ovix-user-icon", "10001")["parameters"].toObject();
    // 2 MiB + 1 = 2097153 bytes is over the avatar bucket's limit. The refusal shows in both the
    // HTTP status and the envelope code.
    const HttpResult tooBig = upload(avatar, QByteArray(2 * 1024 * 1024 + 1, 'x'));
    EXPECT_EQ(tooBig.status, 413);
    EXPECT_EQ(tooBig.code(), 413);
    EXPECT_NE(http->get("/file/ovix-user-icon/10001").body.size(), 2 * 1024 * 1024 + 1);   // demo picture kept
    // Exactly 2 MiB is stored, so the limit includes its own size.
    EXPECT_EQ(upload(avatar, QByteArray(2 * 1024 * 1024, 'x')).code(), 200);
}

TEST_F(Files, UpdateManifestAndInstallerFromTheUpdateDir)
{
    // Until the files exist in updateDir, the manifest answers 404.
    EXPECT_EQ(http->get("/app/update.json").status, 404);
    const QString dir = server->config().updateDir;
    QDir().mkpath(dir);
    QFile manifest(dir + "/update.json");
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(R"({"version":"3.3.0"})");
    manifest.close();
    QFile installer(dir + "/ovix-im-3.3.0.tar.gz");
    ASSERT_TRUE(installer.open(QIODevice::WriteOnly));
    installer.write("installer-bytes");
    installer.close();

    EXPECT_EQ(http->get("/app/update.json").envelope["version"].toString(), "3.3.0");
    EXPECT_EQ(http->get("/app/download/ovix-im-3.3.0.tar.gz").body, "installer-bytes");
    // An encoded ../ in the installer name does not reach files outside updateDir.
    EXPECT_EQ(http->get("/app/download/%2E%2E%2Fdevserver.sqlite").status, 404);
}

TEST_F(Files, AKeyThatCollidesWithAnotherKeysFolderIsAClearConflict)
{
    const struct {
        const char *first;
        const char *second;
    } cases[] = {{"a/b", "a/b/c.png"}, {"x/y/z.png", "x/y"}, {"p/q.png", "p/q.png/r/s.png"}};
    for (const auto &c : cases) {
        // Both grants are out before either file exists, so the upload has to check as well as the grant.
        const QJsonObject first = grant("ovix-chat-space", c.first)["parameters"].toObject();
        const QJsonObject second = grant("ovix-chat-space", c.second)["parameters"].toObject();
        ASSERT_EQ(upload(first, "one").code(), 200) << c.first;
        const HttpResult refusedGrant = sign("ovix-chat-space", c.second, token);
        EXPECT_EQ(refusedGrant.status, 409) << c.second;
        EXPECT_EQ(refusedGrant.code(), 409) << c.second;
        const HttpResult refusedUpload = upload(second, "two");
        EXPECT_EQ(refusedUpload.status, 409) << c.second;
        EXPECT_EQ(refusedUpload.code(), 409) << c.second;
        // After both refusals the first file still holds its own content.
        EXPECT_EQ(http->get(QString("/file/ovix-chat-space/") + c.first).body, "one") << c.first;
    }
}
