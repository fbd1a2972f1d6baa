// Envelope, routing, CORS, token checks, bad input and the served client.
#include "TestServer.h"
#include "http/Gzip.h"

#include <QDir>
#include <QFile>

using namespace ovix;
using namespace ovix::test;

using HttpBasics = ServerTest;

TEST_F(HttpBasics, UnknownPathsAndMethodsAnswerWithAnEnvelope)
{
    const HttpResult missing = http->get("/no/such/api");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.code(), 404);
    const HttpResult wrongMethod = http->send("DELETE", "/user/login");
    EXPECT_EQ(wrongMethod.status, 405);
    EXPECT_FALSE(wrongMethod.envelope.value("message").toString().isEmpty());
}

TEST_F(HttpBasics, CorsAnswersOnlyOurOrigins)
{
    // Each origin is paired with whether the server should echo it back; the refused ones share a
    // prefix or a look-alike host with an accepted one, so matching by string prefix instead of by
    // scheme, host and optional port would fail them.
    const struct {
        const char *origin;
        bool allowed;
    } cases[] = {{"ovix://app", true},           {"http://127.0.0.1:5173", true}, {"http://localhost:4000", true},
                 {"http://localhost", true},     {"https://evil.example", false}, {"http://127.0.0.1.evil.com", false},
                 {"ovix://app.evil", false}};
    for (const auto &c : cases) {
        // A preflight answers 204 whatever the origin; only the allow-origin header shows whether
        // the origin was accepted.
        const HttpResult preflight = http->send("OPTIONS", "/message", {}, {}, {{"Origin", c.origin}});
        EXPECT_EQ(preflight.status, 204) << c.origin;
        EXPECT_EQ(preflight.headers.value("access-control-allow-origin") == c.origin, c.allowed) << c.origin;
        // Accepted preflights must list access-token among the allowed request headers so a
        // browser is permitted to send that header on the real request.
        if (c.allowed)
            EXPECT_TRUE(preflight.headers.value("access-control-allow-headers").contains("access-token"));
        // A plain request to a path that needs no token must also carry allow-origin only for
        // accepted origins, not just preflights.
        const HttpResult plain = http->send("GET", "/user/id/+8613800000001", {}, {}, {{"Origin", c.origin}});
        EXPECT_EQ(plain.headers.contains("access-control-allow-origin"), c.allowed) << c.origin;
    }
}

TEST_F(HttpBasics, ProtectedPathsNeedAValidToken)
{
    const char *paths[] = {"/account/data", "/account/data/second", "/user/10001", "/message/lookup/offline",
                           "/file/upload/sign?bucket=ovix-chat-space&name=a"};
    // Each path is tried twice, with no token and then with an unknown token; both must give 401,
    // and the second must also carry 401 as the envelope code.
    for (const char *path : paths) {
        EXPECT_EQ(http->get(path).status, 401) << path;
        const HttpResult bad = http->get(path, "0123456789abcdef");
        EXPECT_EQ(bad.status, 401) << path;
        EXPECT_EQ(bad.code(), 401) << path;
    }
    EXPECT_EQ(http->get("/user/id/+8613800000001").code(), 200);   // look-up needs no token
}

TEST_F(HttpBasics, BadBodiesGetAClearAnswerAndStoreNothing)
{
    // Logging in first means every case passes the token check and fails only on its body.
    const QByteArray token = login("13800000001");
    // Each body pairs with a word the error message must contain: unparsable or non-object JSON, a
    // missing or non-numeric uid, wrongly typed content or format, a title that is not JSON, and a
    // negative age.
    const struct {
        const char *body;
        const char *mentions;
    } cases[] = {{"not json", "JSON"},
                 {"[1,2]", "JSON"},
                 {R"({"content":"hi","format":0})", "uid"},
                 {R"({"content":"hi","format":0,"uid":"abc"})", "uid"},
                 {R"({"content":5,"format":0,"uid":10002})", "content"},
                 {R"({"content":"hi","format":"x","uid":10002})", "format"},
                 {R"({"content":"hi","format":0,"uid":10002,"title":"not json"})", "title"},
                 {R"({"content":"hi","format":0,"uid":10002,"age":-1})", "age"}};
    for (const auto &c : cases) {
        const HttpResult r = http->send("POST", "/message", c.body, token);
        // Body errors come back as HTTP 200 with code 400 in the envelope, unlike the 401, 404 and
        // 405 cases that also set the HTTP status.
        EXPECT_EQ(r.status, 200) << c.body;
        EXPECT_EQ(r.code(), 400) << c.body;
        EXPECT_TRUE(r.envelope.value("message").toString().contains(c.mentions)) << c.body;
    }
    // The intended receiver's offline list stays empty, which shows none of the refused bodies was
    // stored as a message.
    const QByteArray peer = login("13800000002");
    EXPECT_TRUE(array(http->get("/message/lookup/offline", peer).data()).isEmpty());
}

class ClientServing : public ServerTest {
protected:
    void adjust(ServerConfig &config) override
    {
        // Inside the data dir, so a path that climbs out would reach the database file.
        clientPath = config.dataDir + "/client";
        // mkpath creates the client dir and its assets subdir in one step, so the writes below
        // have somewhere to go.
        QDir(clientPath).mkpath("assets");
        write("index.html", "<!doctype html><html><head><title>x</title></head><body></body></html>");
        write("assets/app.js", "console.log(1)");
        // Pointing clientDir here makes the server serve these files for the tests below.
        config.clientDir = clientPath;
    }
    void write(const QString &name, const QByteArray &data)
    {
        QFile file(clientPath + '/' + name);
        // An ASSERT inside a helper only leaves the helper on failure, but it still marks the test
        // as failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    QString clientPath;
};

TEST_F(ClientServing, ServesTheClientWithItsSiteConfiguration)
{
    const QByteArray html = "text/html";
    // With Accept text/html the root answers with the index page; the script holding apiBase and
    // pushUrl must sit right after head opens and before title.
    const HttpResult root = http->send("GET", "/", {}, {}, {{"Accept", html}});
    EXPECT_EQ(root.status, 200);
    const QByteArray expected = "<head><script>window.__OVIX_CONFIG__={\"apiBase\":\"" + base().toUtf8() +
                                "\",\"pushUrl\":\"" + pushUrl().toUtf8() + "\"};</script><title>";
    EXPECT_TRUE(root.body.contains(expected)) << root.body.toStdString();

    // Client routes, even one beginning with a word the API also uses, get the same index page
    // byte for byte.
    const HttpResult route = http->send("GET", "/login", {}, {}, {{"Accept", html}});
    EXPECT_EQ(route.body, root.body);
    const HttpResult micro = http->send("GET", "/micro", {}, {}, {{"Accept", html}});   // a client route under an API word
    EXPECT_EQ(micro.body, root.body);
    EXPECT_EQ(http->get("/assets/app.js").body, QByteArray("console.log(1)"));

    // API-style requests for unknown paths still get the JSON 404, and nothing outside the dir is served.
    EXPECT_EQ(http->send("GET", "/nothing/here", {}, {}, {{"Accept", "application/json"}}).status, 404);
    // Percent-encoded dot segments would, once decoded, climb from the client dir to the database
    // in the data dir; a body starting with SQLite, the header of such a file, would mean it was
    // served.
    for (const char *path : {"/%2e%2e/devserver.sqlite", "/assets/%2e%2e/%2e%2e/devserver.sqlite"}) {
        const HttpResult escape = http->send("GET", path, {}, {}, {{"Accept", "*/*"}});
        EXPECT_FALSE(escape.body.startsWith("SQLite")) << path;
    }
}

TEST_F(ClientServing, SendsTheClientGzippedToBrowsersThatTakeIt)
{
    // About 4 KB made almost entirely of one repeated letter, so gzip shrinks it well under a
    // tenth and the size check below is meaningful.
    const QByteArray script = "console.log('" + QByteArray(4000, 'x') + "')";
    write("assets/big.js", script);
    // gzip listed, even at a lower q than br, or a bare wildcard allows compression; identity
    // alone does not, and gzip;q=0 refuses it even though the wildcard accepts everything else.
    const struct {
        const char *acceptEncoding;
        bool gzipped;
    } cases[] = {{"gzip, deflate, br", true}, {"br;q=1, gzip;q=0.5", true}, {"*", true},
                 {"identity", false},         {"gzip;q=0, *", false}};
    for (const auto &c : cases) {
        const HttpResult r = http->send("GET", "/assets/big.js", {}, {}, {{"Accept-Encoding", c.acceptEncoding}});
        EXPECT_EQ(r.status, 200) << c.acceptEncoding;
        EXPECT_EQ(r.headers.value("content-encoding") == "gzip", c.gzipped) << c.acceptEncoding;
        // Decompressing a gzipped answer must give back the exact file, so compression never
        // alters the content.
        EXPECT_EQ(c.gzipped ? gzipDecompress(r.body) : r.body, script) << c.acceptEncoding;
        if (c.gzipped)
            EXPECT_LT(r.body.size(), script.size() / 10);
    }
    // A rebuilt file is not answered from the old compressed copy; the page itself comes compressed too.
    write("assets/big.js", "console.log(2)");
    EXPECT_EQ(gzipDecompress(http->send("GET", "/assets/big.js", {}, {}, {{"Accept-Encoding", "gzip"}}).body),
              QByteArray("console.log(2)"));
    // The login route is served as the index page; finding the injected config only after
    // decompressing shows the page is built before it is compressed.
    const HttpResult page = http->send("GET", "/login", {}, {}, {{"Accept", "text/html"}, {"Accept-Encoding", "gzip"}});
    EXPECT_TRUE(gzipDecompress(page.body).contains("window.__OVIX_CONFIG__"));
}
