// The update download against a loopback server that runs on the test's own thread (the download's event loop
// serves it): progress, the hidden part file, checksum, cancellation and the refusals.
#include "commands/command_table.h"
#include "services/update/update_checker.h"
#include "services/update/update_downloader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace ovix;

namespace {

// Answers every request with the response the test wrote for its path; a body can go out in slices.
class LoopbackServer {
public:
    // One prepared answer: the status, the body, whether Content-Length is sent, how many slices
    // the body is split into, and the pause between slices.
    struct Response {
        int status = 200;
        QByteArray body;
        bool contentLength = true;
        int slices = 1;
        int intervalMs = 30; // between slices
        std::function<void(int slice)> beforeSlice; // runs before each slice after the first
    };

    LoopbackServer()
    {
        // Listens on a loopback port chosen by the system; url() reads that port back.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // Takes every pending connection. Each socket is answered on readyRead, and the socket
            // is the context, so the connection goes away with it.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }

    // %1 is the port and %2 the path, which starts with a slash.
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path); }
    void set(const QString &path, Response response) { m_responses[path] = std::move(response); }

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray request = socket->readAll();
        // The path is the second space-separated word of what was read, so GET /x HTTP/1.1 gives
        // /x.
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        // An unknown path gets a 404 with the body missing.
        const Response r = m_responses.value(path, Response{404, "missing"});
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + (r.status < 400 ? " OK" : " Not Found") + "\r\n";
        if (r.contentLength)
            head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        // Connection: close lets a body sent without Content-Length end when the socket closes.
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        // The slice size is rounded up so the slices cover the whole body: 5000 bytes in 3 slices
        // gives a size of 1667, sent as 1667, 1667 and 1666 bytes.
        const qsizetype slice = (r.body.size() + r.slices - 1) / std::max(1, r.slices);
        sendSlice(socket, r, 0, slice);
    }

    void sendSlice(QTcpSocket *socket, const Response &r, int n, qsizetype slice)
    {
        if (n > 0 && r.beforeSlice)
            r.beforeSlice(n);
        // Reading past the end of the body yields a shorter piece, so the last slice can be
        // smaller.
        socket->write(r.body.mid(n * slice, slice));
        socket->flush();
        // With 5000 bytes and a slice size of 1667, the checks are 1667 < 5000 and 3334 < 5000,
        // which schedule two more slices; then 5001 is not below 5000, so the socket closes. The
        // next slice runs on this thread's event loop and carries its own copy of the response.
        if ((n + 1) * slice < r.body.size())
            QTimer::singleShot(r.intervalMs, socket, [=, this] { sendSlice(socket, r, n + 1, slice); });
        else
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Response> m_responses;
};

QByteArray sha256(const QByteArray &data)
{
    // The hex digest is the form in which the tests pass checksums to announce.
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

class UpdateDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Puts downloads in the temporary directory and records opened paths instead of opening
        // them; an empty string means success.
        env.downloadsFolder = [this](QString &folder) {
            folder = downloads.path();
            return QString();
        };
        env.openFile = [this](const QString &path) {
            opened << path;
            return QString();
        };
    }

    // Serves `body` at `path` and announces it as a manifest on the same server would.
    QString serve(const QString &path, LoopbackServer::Response response, QByteArray checksum = {})
    {
        const QString url = server.url(path);
        // Announces the URL with the SHA-256 of the body unless a checksum is given, and gives a
        // manifest URL on this same server. That is what lets these plain-http downloads through
        // the https-or-update-server rule.
        state.announce({url, checksum.isEmpty() ? sha256(response.body) : checksum, std::nullopt},
                       QUrl(server.url("/app/update.json")));
        server.set(path, std::move(response));
        return url;
    }

    UpdateDownloadResult download(const QString &url, const QString &fileName = QStringLiteral("ovix-3.3.0.deb"))
    {
        // Every progress event is kept for the checks that follow.
        return downloadUpdate(url, fileName, state, env, [this](const QJsonObject &e) { events << e; });
    }

    QStringList folderEntries() const
    {
        // Lists only the update subfolder, hidden files included, so a leftover part file would
        // show up.
        return QDir(downloads.filePath("ovix-updates")).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir downloads;
    LoopbackServer server;
    UpdateDownloadState state;
    UpdateDownloadEnv env;
    QStringList opened;
    QList<QJsonObject> events;
};

} // namespace

TEST_F(UpdateDownloadTest, SavesChecksIntoTheUpdateFolderAndOpensTheInstaller)
{
    const QByteArray body(300 * 1024, 'x');
    const QString url = serve("/app/download/ovix.deb", {200, body, true, 4});
    // The 300 KiB body arrives in four slices so several progress events occur. The name
    // ../../x.deb must end up as x.deb inside the update folder.
    const auto result = download(url, "../../x.deb");
    ASSERT_TRUE(result.ok) << result.text.toStdString();
    const QString target = downloads.filePath("ovix-updates/x.deb");
    EXPECT_EQ(result.text, target);
    EXPECT_EQ(opened, QStringList{target});
    // Only the finished file remains, with no part file beside it.
    EXPECT_EQ(folderEntries(), QStringList{"x.deb"});
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), body);

    ASSERT_GE(events.size(), 2);
    // The first event reports zero of the announced length and the last reports the full length at
    // 100; in between, percent must not go down.
    EXPECT_EQ(events.first(), (QJsonObject{{"downloaded", 0}, {"total", double(body.size())}, {"percent", 0}}));
    EXPECT_EQ(events.last(), (QJsonObject{{"downloaded", double(body.size())}, {"total", double(body.size())}, {"percent", 100}}));
    for (qsizetype i = 1; i < events.size(); ++i)
        EXPECT_GE(events[i]["percent"].toInt(), events[i - 1]["percent"].toInt());
    // The downloading flag is cleared after success.
    EXPECT_FALSE(state.downloading.load());

    // A later download of the same name replaces it.
    const QByteArray newer(10, 'y');
    // The same name fetched from a new URL overwrites the earlier file.
    const auto again = download(serve("/again", {200, newer}), "x.deb");
    ASSERT_TRUE(again.ok) << again.text.toStdString();
    saved.close();
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), newer);
}

TEST_F(UpdateDownloadTest, WithoutLengthTheFinalEventCarriesWhatArrived)
{
    const QByteArray body(5000, 'z');
    // A blank name falls back to ovix-update.bin, and without Content-Length every event but the
    // last has a total of 0.
    const auto result = download(serve("/nolength", {200, body, false, 3}), "   ");
    ASSERT_TRUE(result.ok) << result.text.toStdString();
    EXPECT_TRUE(result.text.endsWith("/ovix-updates/ovix-update.bin"));
    for (qsizetype i = 0; i + 1 < events.size(); ++i)
        EXPECT_EQ(events[i]["total"].toInt(), 0);
    // The final event takes its total from the bytes received: 5000 of 5000, at 100 percent.
    EXPECT_EQ(events.last(), (QJsonObject{{"downloaded", 5000}, {"total", 5000}, {"percent", 100}}));
}

TEST_F(UpdateDownloadTest, AChecksumMismatchIsNeverOpened)
{
    // The announced checksum belongs to other bytes, so verification fails and the file is neither
    // kept nor opened.
    const auto result = download(serve("/tampered", {200, "evil"}, sha256("good")));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.text.startsWith(QStringLiteral("更新包校验失败："))) << result.text.toStdString();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(UpdateDownloadTest, CancellingMidwayLeavesNoPartFile)
{
    // 64 KiB are sent in eight 8 KiB slices. The flag is set just before the third slice, after
    // two slices have arrived.
    LoopbackServer::Response slow{200, QByteArray(64 * 1024, 'c'), true, 8};
    slow.beforeSlice = [this](int slice) {
        if (slice == 2)
            state.cancel.store(true);
    };
    const auto result = download(serve("/slow", slow));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.text.contains("CANCELLED")) << result.text.toStdString();
    EXPECT_TRUE(folderEntries().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    // A cancelled download must still clear the downloading flag.
    EXPECT_FALSE(state.downloading.load());

    // A new download clears a cancellation left over from before.
    EXPECT_TRUE(download(serve("/after", {200, "ok"})).ok);
}

TEST_F(UpdateDownloadTest, RefusalsHappenBeforeAnythingIsWritten)
{
    const QString announced = serve("/fine", {200, "ok"});
    // Two more announcements: one with no checksum, and one over plain http from another host with
    // a 64-byte checksum.
    state.announce({"https://elsewhere.example/x", {}, std::nullopt}, QUrl(server.url("/app/update.json")));
    state.announce({"http://elsewhere.example/y", QByteArray(64, 'a'), std::nullopt}, QUrl(server.url("/app/update.json")));
    // Each URL fails a different check: a scheme that is not lowercase http or https (even HTTPS
    // is refused), a URL missing from the manifest, no checksum, and plain http from a host that
    // is not the update server.
    const struct {
        QString url;
        const char *error;
    } cases[] = {
        {"ftp://a/x", "更新地址协议无效"},
        {"HTTPS://a/x", "更新地址协议无效"},
        {server.url("/not-announced"), "更新地址不在更新清单中，请先检查更新"},
        {"https://elsewhere.example/x", "更新清单没有给出安装包的 SHA-256 校验值，不能下载"},
        {"http://elsewhere.example/y", "安装包必须通过 https 或从更新服务器下载"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(download(c.url).text, QString::fromUtf8(c.error)) << c.url.toStdString();

    // A name is refused if it contains any C0 or C1 control character or DEL, and the message
    // names the code point. A 201-character name is refused as too long.
    const struct {
        QString name;
        const char *error;
    } names[] = {
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b.deb"), "文件名不能包含控制字符（U+0000）"},
        {QStringLiteral("a\nb.deb"), "文件名不能包含控制字符（U+000A）"},
        {QStringLiteral("a\x1b[31m.deb"), "文件名不能包含控制字符（U+001B）"},
        {QStringLiteral("a\x7f.deb"), "文件名不能包含控制字符（U+007F）"},
        {QStringLiteral("a\u0085.deb"), "文件名不能包含控制字符（U+0085）"},
        {QString(201, QLatin1Char('n')), "文件名过长"},
    };
    for (const auto &c : names)
        EXPECT_EQ(download(announced, c.name).text, QString::fromUtf8(c.error)) << c.name.toStdString();

    // A second download is refused while the flag is set, and the refused call leaves the flag for
    // the running one.
    state.downloading.store(true);
    EXPECT_EQ(download(announced).text, QStringLiteral("已有更新包正在下载"));
    EXPECT_TRUE(state.downloading.load()); // the running one keeps its claim
    state.downloading.store(false);

    // A 404 gets the server-error prefix. Afterwards the downloads directory holds only the empty
    // update folder.
    const auto missing = download(serve("/gone", {404, "no"}));
    EXPECT_TRUE(missing.text.startsWith(QStringLiteral("更新服务器返回错误："))) << missing.text.toStdString();
    EXPECT_TRUE(folderEntries().isEmpty());
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"ovix-updates"});
    // None of the refused calls sent a progress event.
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(UpdateDownloadTest, CheckReadsTheManifestOverHttp)
{
    // A version of v3.3.0 against 3.2.0 must be reported as available, and the notes are passed
    // through.
    server.set("/app/update.json", {200, R"({"version":"v3.3.0","url":"/x","notes":"新"})"});
    const auto found = checkForUpdate(server.url("/app/update.json"), "3.2.0", {"linux-x86_64"});
    ASSERT_TRUE(found.result) << found.error.toStdString();
    EXPECT_TRUE(found.result->available);
    EXPECT_EQ(found.result->notes, QStringLiteral("新"));

    // A 404, a blank URL and an unreachable port each get their own error text.
    EXPECT_TRUE(checkForUpdate(server.url("/missing"), "3.2.0", {}).error.startsWith(QStringLiteral("更新服务器返回错误：")));
    EXPECT_EQ(checkForUpdate("  ", "3.2.0", {}).error, QStringLiteral("尚未配置更新地址"));
    // Port 1 on loopback is expected to refuse the connection.
    EXPECT_TRUE(checkForUpdate("http://127.0.0.1:1/u.json", "3.2.0", {}).error.startsWith(QStringLiteral("无法连接更新服务器：")));
}

TEST_F(UpdateDownloadTest, AnOversizedManifestIsRefusedWithoutReadingItWhole)
{
    // Sixteen half-megabyte slices, each a JSON string continued: a valid manifest if read to the end.
    const QByteArray body = R"({"version":"3.3.0","notes":")" + QByteArray(8 * 1024 * 1024, 'n') + R"("})";
    // Runs once with the declared length and once without it, so both the header and the count of
    // bytes received must stop the read early.
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "with Content-Length" : "without Content-Length");
        int slicesSent = 1;
        // Each slice is about 512 KiB, with 100 ms between slices. slicesSent counts the slices
        // that went out, so fewer than 8 means less than about 4 MiB was sent before the refusal.
        server.set("/big.json", {200, body, announced, 16, 100, [&](int n) { slicesSent = n + 1; }});
        const auto outcome = checkForUpdate(server.url("/big.json"), "3.2.0", {});
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(outcome.error, QStringLiteral("更新清单过大（超过 1024 KB），已拒绝"));
        EXPECT_LT(slicesSent, 8);
    }
}

TEST_F(UpdateDownloadTest, ACancellationReachesADownloadWaitingOnAStalledServer)
{
    // After its first slice the server goes quiet for a minute; the download runs on the pool, as the command
    // does, while this thread serves it.
    LoopbackServer::Response stalled{200, QByteArray(64 * 1024, 's'), true, 2, 60'000};
    const QString url = serve("/stalled", stalled);
    // The download runs on the thread pool so this thread can serve the socket and fire the cancel
    // timer while it waits.
    QFuture<UpdateDownloadResult> running = QtConcurrent::run([&] {
        return downloadUpdate(url, "s.bin", state, env, [](const QJsonObject &) {});
    });
    // Cancels after 300 ms, long before the second slice is due.
    QTimer::singleShot(300, [this] { state.cancel.store(true); });
    QElapsedTimer clock;
    clock.start();
    // The 5 s bound shows that the cancel, not the 60 s pause, ends the wait.
    while (!running.isFinished() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(running.isFinished());
    EXPECT_EQ(running.result().text, QStringLiteral("CANCELLED"));
    EXPECT_TRUE(folderEntries().isEmpty());
}
