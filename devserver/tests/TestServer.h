#pragma once
// A real server on loopback ports against a temporary data directory, with small HTTP and push
// clients that wait on the event loop.
#include "app/Server.h"
#include "push/Frames.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QWebSocket>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace ovix::test {

// Runs the event loop until `done` holds or the time is up; answers `done()`. The default is generous
// because it only costs time when something is wrong, and sanitizer builds on a busy machine are slow.
constexpr int patientMs = 15000;
bool waitUntil(const std::function<bool()> &done, int timeoutMs = patientMs);

struct HttpResult {
    int status = 0;
    QByteArray body;
    QJsonObject envelope;
    QHash<QByteArray, QByteArray> headers;   // lower-case names

    int code() const { return envelope.value("code").toInt(); }
    QJsonValue data() const { return envelope.value("data"); }
};

class Http {
public:
    explicit Http(QString base) : m_base(std::move(base)) {}
    HttpResult send(const QByteArray &method, const QString &path, const QByteArray &body = {},
                    const QByteArray &token = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {});
    HttpResult get(const QString &path, const QByteArray &token = {}) { return send("GET", path, {}, token); }
    HttpResult post(const QString &path, const QJsonObject &json, const QByteArray &token = {});

private:
    QString m_base;
    QNetworkAccessManager m_manager;
};

class PushClient {
public:
    explicit PushClient(const QString &url, bool answerPings = true);
    ~PushClient();

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void sendFrame(const QByteArray &frame) { m_socket.sendBinaryMessage(frame); }
    // Binds and waits for the "client_bind" reply; answers its code.
    QString bind(qint64 uid, const QString &deviceId = QStringLiteral("device-a"),
                 const QString &deviceName = QStringLiteral("Chrome"));
    // Waits for a pushed record with this action (and sender, when given).
    std::optional<PushRecord> waitFor(const QString &action, const QString &sender = {}, int timeoutMs = patientMs);
    bool waitClosed(int timeoutMs = patientMs);

    QList<PushRecord> records;
    QList<Reply> replies;
    int pings = 0;
    QString closeReason;
    bool closed = false;

private:
    QWebSocket m_socket;
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual void adjust(ServerConfig &) {}

    QByteArray login(const QString &phone, const QString &password = QStringLiteral("ovix1234"));
    QString pushUrl() const { return server->config().pushUrl; }
    // The push URL a logged-in client opens: its session token rides as a query item.
    QString pushUrl(const QByteArray &token) const;
    QString base() const { return server->config().publicBase; }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Server> server;
    std::unique_ptr<Http> http;
};

QString md5(const QString &text);
QJsonArray array(const QJsonValue &value);

// Demo ids
constexpr qint64 xiaolan = 10000, linxiao = 10001, chenmo = 10002, wangfang = 10003, zhaolei = 10004;

} // namespace ovix::test
