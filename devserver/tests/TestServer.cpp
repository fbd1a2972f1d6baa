/*
 * Supports the server tests: a polling wait that keeps the Qt event loop running, a blocking HTTP
 * client, a WebSocket client for the push port, and a fixture that starts a demo server in a fresh
 * temporary directory for each test. Every wait goes through waitUntil, so network replies and
 * push frames only make progress while some helper is waiting. Tests log in through the fixture's
 * HTTP client, then pass the token to the push URL and bind over the push client.
 */
#include "TestServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QThread>
#include <QUrlQuery>

namespace ovix::test {

// Polls done between event-loop passes of up to 20 ms and checks it once more after the deadline,
// so a condition that turns true on the last pass still counts; a timeout of 0 just checks once.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return done();
}

QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// A value that is not an array gives an empty array, so iterating a missing key visits nothing.
QJsonArray array(const QJsonValue &value) { return value.toArray(); }

HttpResult Http::send(const QByteArray &method, const QString &path, const QByteArray &body, const QByteArray &token,
                      const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest request(QUrl(m_base + path));
    // A call with no token sends no access-token header, which is how tests reach the 401 paths.
    if (!token.isEmpty())
        request.setRawHeader("access-token", token);
    bool hasType = false;
    for (const auto &[name, value] : headers) {
        request.setRawHeader(name, value);
        hasType = hasType || name.toLower() == "content-type";
    }
    // The JSON content type is added only for a non-empty body whose caller supplied no
    // content-type of its own.
    if (!hasType && !body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = m_manager.sendCustomRequest(request, method, body);
    waitUntil([reply] { return reply->isFinished(); });
    HttpResult result;
    // status is the raw HTTP status, 0 when none arrived; envelope stays empty when the body is
    // not a JSON object.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        result.headers.insert(name.toLower(), value);
    result.envelope = QJsonDocument::fromJson(result.body).object();
    reply->deleteLater();
    return result;
}

HttpResult Http::post(const QString &path, const QJsonObject &json, const QByteArray &token)
{
    return send("POST", path, QJsonDocument(json).toJson(QJsonDocument::Compact), token);
}

PushClient::PushClient(const QString &url, bool answerPings)
{
    // Pings are counted whether or not they are answered; frames that fail to decode are dropped,
    // and other frame types are ignored.
    QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived, [this, answerPings](const QByteArray &frame) {
        const auto type = frames::typeOf(frame);
        if (type == FrameType::Ping) {
            ++pings;
            if (answerPings)
                m_socket.sendBinaryMessage(frames::pong());
        } else if (type == FrameType::Message) {
            if (auto record = frames::decodeMessage(frame))
                records << *record;
        } else if (type == FrameType::ReplyBody) {
            if (auto reply = frames::decodeReplyBody(frame))
                replies << *reply;
        }
    });
    QObject::connect(&m_socket, &QWebSocket::disconnected, [this] {
        closed = true;
        // closeReason is read at disconnect, so it holds the reason text the closing side sent.
        closeReason = m_socket.closeReason();
    });
    m_socket.open(QUrl(url));
    // Returns once the socket is open or has already closed; isConnected tells which of the two
    // happened.
    waitUntil([this] { return isConnected() || closed; });
}

PushClient::~PushClient() { m_socket.abort(); }

QString PushClient::bind(qint64 uid, const QString &deviceId, const QString &deviceName)
{
    // Taking the reply count before sending lets bind wait for the answer to this request instead
    // of an earlier one; on timeout it returns an empty code.
    const qsizetype before = replies.size();
    SentRequest request{QStringLiteral("client_bind"), 1700000000000,
                        {{"uid", QString::number(uid)}, {"channel", "web"}, {"appVersion", "3.2.0"},
                         {"osVersion", "120"}, {"packageName", "com.harlume.plat"}, {"deviceId", deviceId},
                         {"deviceName", deviceName}, {"language", "zh-CN"}}};
    sendFrame(frames::sentBody(request));
    if (!waitUntil([&] { return replies.size() > before; }))
        return {};
    return replies.last().code;
}

std::optional<PushRecord> PushClient::waitFor(const QString &action, const QString &sender, int timeoutMs)
{
    std::optional<PushRecord> found;
    waitUntil(
        [&] {
            // Searches every record received so far, so a record that arrived before the call is
            // found at once; the first match wins.
            for (const PushRecord &r : std::as_const(records))
                if (r.action == action && (sender.isEmpty() || r.sender == sender)) {
                    found = r;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

bool PushClient::waitClosed(int timeoutMs)
{
    return waitUntil([this] { return closed; }, timeoutMs);
}

void ServerTest::SetUp()
{
    // Each test gets its own data directory, which is removed last in TearDown, after the server
    // is gone.
    dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir->isValid());
    ServerConfig config;
    config.dataDir = dir->path();
    config.demo = true;
    config.fixedSmsCode = QStringLiteral("123456");
    config.replyDelayMs = 40;
    config.uploadSecret = "test-secret";
    config.passwordRounds = 1000;
    // Subclasses override adjust to change settings before the server is constructed.
    adjust(config);
    server = std::make_unique<Server>(config);
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
    // The HTTP client targets publicBase from the running server's config.
    http = std::make_unique<Http>(server->config().publicBase);
}

void ServerTest::TearDown()
{
    http.reset();
    server.reset();
    // Runs pending events, such as deleteLater of finished replies, before the directory is
    // removed.
    QCoreApplication::processEvents();
    dir.reset();
}

QString ServerTest::pushUrl(const QByteArray &token) const
{
    QUrl url(pushUrl());
    // Replaces any query on the base push URL with the token as its only item.
    url.setQuery(QUrlQuery{{QStringLiteral("token"), QString::fromLatin1(token)}});
    return url.toString(QUrl::FullyEncoded);
}

QByteArray ServerTest::login(const QString &phone, const QString &password)
{
    // The phone is sent with +86 encoded as %2B86 and the password as its MD5 hex; a failed login
    // records a test failure but still returns, with an empty token.
    const HttpResult r = http->send("POST", "/user/login?telephone=%2B86" + phone + "&password=" + md5(password));
    EXPECT_EQ(r.code(), 200) << r.body.toStdString();
    return r.envelope.value("token").toString().toLatin1();
}

} // namespace ovix::test
