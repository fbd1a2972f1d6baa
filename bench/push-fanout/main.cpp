// Push fan-out: one sender posts group messages over REST; 1, 10 or 100 bound receivers get them
// over the push socket. Prints messages/s, deliveries/s and delivery latency percentiles, with the
// single-receiver run as the baseline of the same run.
#include "domain/Passwords.h"
#include "push/Frames.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace ovix;

namespace {

// Receivers are the users after senderId, and each seeded group's id equals its number of
// receivers.
constexpr qint64 senderId = 20000;
// One password for every seeded user; login sends its MD5 hex digest.
const QString password = QStringLiteral("bench-password");

// Runs the event loop in slices of at most 5 ms until done holds or timeoutMs passes, then returns
// done once more, so a condition met right at the end still counts. A predicate that is always
// false turns it into a pause that keeps handling events.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The uid is zero-padded to 8 digits, e.g. 20001 gives "+8615000020001".
QString phoneOf(qint64 uid) { return QStringLiteral("+86150%1").arg(uid, 8, 10, QChar('0')); }

// Users 20000 (sender) and 20001..20000+maxReceivers; group n has the sender and n receivers.
void seed(const QString &dataDir, const QList<int> &sizes)
{
    // Written into the data directory before the server starts on it, so the server finds these
    // users and groups.
    Database db;
    db.open(dataDir + "/devserver.sqlite");
    createSchema(db);
    // The stored hash is derived from the same MD5 hex digest that login sends.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
    const QString hash = hashPassword(digest, 1000);   // a hundred logins should not dominate the run
    const int most = *std::max_element(sizes.begin(), sizes.end());
    // One transaction for all inserts, committed at the end.
    Transaction tx(db);
    // Creates the sender and enough receivers for the largest group, e.g. sizes 1,10,100 create
    // users 20000 to 20100.
    for (qint64 uid = senderId; uid <= senderId + most; ++uid)
        db.exec("INSERT INTO users (id, telephone, name, password_hash, created) VALUES (?, ?, ?, ?, 0)",
                {uid, phoneOf(uid), QStringLiteral("用户%1").arg(uid), hash});
    for (int size : sizes) {
        // The group id equals its size, e.g. group 10 holds the sender and users 20001 to 20010;
        // measure posts to groupId = groupSize.
        db.exec("INSERT INTO chat_groups (id, name, owner, created) VALUES (?, ?, ?, 0)", {size, QString::number(size), senderId});
        for (qint64 uid = senderId; uid <= senderId + size; ++uid)
            db.exec("INSERT INTO group_members (group_id, uid, created) VALUES (?, ?, 0)", {size, uid});
    }
    tx.commit();
}

// A receiver counts as bound once its bind reply carries code "200".
struct Receiver {
    std::unique_ptr<QWebSocket> socket;
    bool bound = false;
};

// Results of one group size; latenciesMs holds one sample per delivery.
struct Run {
    int receivers = 0;
    int messages = 0;
    double seconds = 0;
    QList<double> latenciesMs;
    double percentile(double p) const
    {
        QList<double> sorted = latenciesMs;
        std::sort(sorted.begin(), sorted.end());
        // Index p × count, clamped to the last element; e.g. with 300 samples p = 0.99 picks index
        // 297, and p = 1.0 gives 300, clamped to 299, the maximum. An empty run gives 0.
        return sorted.isEmpty() ? 0 : sorted[qMin(sorted.size() - 1, qsizetype(p * sorted.size()))];
    }
};

class Bench {
public:
    Bench(QString apiBase, QString pushUrl) : m_api(std::move(apiBase)), m_push(std::move(pushUrl)) {}

    // Sends phone and MD5 digest as query parameters with an empty body, waits up to 30 s, and
    // returns the reply's "token" field, empty when the reply has none.
    QByteArray login(qint64 uid)
    {
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
        QUrl url(m_api + "/user/login");
        url.setQuery("telephone=" + QUrl::toPercentEncoding(phoneOf(uid)) + "&password=" + digest);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply *reply = m_net.post(request, QByteArray());
        waitUntil([reply] { return reply->isFinished(); }, 30000);
        const QByteArray token = QJsonDocument::fromJson(reply->readAll())["token"].toString().toLatin1();
        reply->deleteLater();
        return token;
    }

    // receiverTokens[i] is the session of receiver i, which its push socket binds with.
    Run measure(int groupSize, int messages, int window, const QByteArray &token, const QList<QByteArray> &receiverTokens)
    {
        Run run{groupSize, messages, 0, {}};
        // Filled just before each post, so a delivery can be timed from it.
        QHash<int, qint64> sentAt;   // sequence -> ns since start
        QElapsedTimer clock;
        clock.start();
        qint64 expected = 0, delivered = 0;
        // Off during warm-up, so warm-up deliveries neither add latencies nor count toward
        // delivered.
        bool measuring = false;

        // Sized once and never resized, so receivers[i] in the callbacks keeps pointing at the
        // same element; the sockets go when the vector does, at the end of measure.
        std::vector<Receiver> receivers(groupSize);
        for (int i = 0; i < groupSize; ++i) {
            Receiver &r = receivers[i];
            r.socket = std::make_unique<QWebSocket>();
            QWebSocket *socket = r.socket.get();
            // Captures run, clock, sentAt, measuring and delivered by reference; the sockets are
            // aborted before measure returns.
            QObject::connect(socket, &QWebSocket::binaryMessageReceived, [&, socket, i](const QByteArray &frame) {
                const auto type = frames::typeOf(frame);
                // Answers pings so the server keeps the connection.
                if (type == FrameType::Ping) {
                    socket->sendBinaryMessage(frames::pong());
                } else if (type == FrameType::ReplyBody) {
                    receivers[i].bound = frames::decodeReplyBody(frame)->code == "200";
                } else if (type == FrameType::Message) {
                    const auto record = frames::decodeMessage(frame);
                    // Only messages with action "3" received while measuring count.
                    if (!record || record->action != "3" || !measuring)
                        return;
                    // The content is "bench:<seq>", so the text after the first colon is the
                    // sequence, e.g. "bench:42" gives 42.
                    const int seq = record->content.section(':', 1).toInt();
                    // From just before the REST post to arrival at this receiver, in ms; every
                    // receiver adds its own sample, so one message to 10 receivers gives 10
                    // samples.
                    run.latenciesMs << (clock.nsecsElapsed() - sentAt.value(seq)) / 1e6;
                    ++delivered;
                }
            });
            // Binds receiver i as uid senderId + 1 + i, the same account whose token is in the
            // URL, with its own device id; the reply is handled above.
            QObject::connect(socket, &QWebSocket::connected, [socket, i] {
                socket->sendBinaryMessage(frames::sentBody(SentRequest{
                    "client_bind", 0, {{"uid", QString::number(senderId + 1 + i)}, {"deviceId", QString("bench-%1").arg(i)}}}));
            });
            QUrl url(m_push);
            url.setQuery(QUrlQuery{{"token", QString::fromLatin1(receiverTokens.value(i))}});
            socket->open(url);
        }
        // The run cannot go on unless every receiver is bound, so qFatal ends the program after 30
        // s.
        if (!waitUntil([&] { return std::all_of(receivers.begin(), receivers.end(), [](const Receiver &r) { return r.bound; }); }, 30000))
            qFatal("receivers did not bind");

        int nextSeq = 0, inFlight = 0;
        // Records the send time and counts the request in flight until its reply finishes.
        auto post = [&](int seq) {
            QNetworkRequest request(QUrl(m_api + "/message/group"));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            request.setRawHeader("access-token", token);
            // groupId = groupSize picks the seeded group with that many receivers.
            const QJsonObject body{{"content", QString("bench:%1").arg(seq)}, {"format", 0}, {"title", "{}"}, {"groupId", groupSize}};
            sentAt.insert(seq, clock.nsecsElapsed());
            ++inFlight;
            QNetworkReply *reply = m_net.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
            QObject::connect(reply, &QNetworkReply::finished, [&inFlight, reply] {
                --inFlight;
                reply->deleteLater();
            });
        };

        // Warm-up, then the measured messages with a window of requests in flight.
        const int warmup = qMin(20, messages);
        // Warm-up messages go one at a time, each waited for before the next.
        for (int i = 0; i < warmup; ++i) {
            post(nextSeq++);
            waitUntil([&] { return inFlight == 0; }, 10000);
        }
        // A 200 ms pause that keeps handling events, so warm-up deliveries still in transit arrive
        // while measuring is off.
        waitUntil([] { return false; }, 200);
        measuring = true;
        const qint64 start = clock.nsecsElapsed();
        // Every message reaches every receiver, e.g. 300 messages to 100 receivers expect 30000
        // deliveries.
        expected = qint64(messages) * groupSize;
        const int firstMeasured = nextSeq;
        // At most window requests are outstanding: each post waits until fewer than window are in
        // flight.
        while (nextSeq < firstMeasured + messages) {
            waitUntil([&] { return inFlight < window; }, 10000);
            post(nextSeq++);
        }
        // Missing deliveries after 120 s are reported, but the run is still returned with the time
        // spent.
        if (!waitUntil([&] { return delivered >= expected; }, 120000))
            std::fprintf(stderr, "only %lld of %lld deliveries arrived\n", (long long)delivered, (long long)expected);
        // Runs from the first measured post to the last delivery or the timeout, so messages/s
        // includes push delivery, not only REST.
        run.seconds = (clock.nsecsElapsed() - start) / 1e9;
        // Closes each socket at once, without a closing handshake, before the next size's run.
        for (Receiver &r : receivers)
            r.socket->abort();
        return run;
    }

private:
    QString m_api, m_push;
    QNetworkAccessManager m_net;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"server", "devserver binary", "path"},
                       {"messages", "measured messages per run", "n", "300"},
                       {"window", "REST requests in flight", "n", "8"},
                       {"receivers", "receiver counts", "list", "1,10,100"}});
    parser.process(app);
    QList<int> sizes;
    // "1,10,100" gives runs of 1, 10 and 100 receivers, each with its own seeded group.
    for (const QString &part : parser.value("receivers").split(','))
        sizes << part.toInt();
    const int messages = parser.value("messages").toInt();
    const int window = parser.value("window").toInt();

    QTemporaryDir dir;
    seed(dir.path(), sizes);
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the server choose its ports; a 600 s ping interval keeps pings rare during a
    // run.
    server.start(parser.value("server"), {"--http-port", "0", "--push-port", "0", "--data-dir", dir.path(),
                                          "--ping-interval", "600"});
    QString line;
    // Collects output until the first complete line.
    if (!waitUntil([&] { line += server.readAllStandardOutput(); return line.contains('\n'); }, 20000))
        qFatal("devserver did not start");
    // The third and fifth words of that line are taken as the REST base and the push URL.
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    Bench bench(words.value(2), words.value(4));

    // The sender logs in once and its token is reused in every run.
    const QByteArray token = bench.login(senderId);
    const int most = *std::max_element(sizes.begin(), sizes.end());
    QList<QByteArray> receiverTokens;   // a bind needs the account's own live session
    // One session per receiver of the largest group; smaller runs use the first tokens.
    for (qint64 uid = senderId + 1; uid <= senderId + most; ++uid)
        receiverTokens << bench.login(uid);

    std::printf("push fan-out on loopback: %d messages per run, %d REST requests in flight\n", messages, window);
    std::printf("%9s %12s %14s %9s %9s %9s %9s %12s\n", "receivers", "messages/s", "deliveries/s", "p50 ms",
                "p90 ms", "p99 ms", "max ms", "vs 1 recv");
    // The baseline is whichever size is listed first; it is the single-receiver run only when 1
    // comes first.
    double baseline = 0;
    for (int size : sizes) {
        const Run run = bench.measure(size, messages, window, token, receiverTokens);
        const double perSecond = run.messages / run.seconds;
        if (baseline == 0)
            baseline = perSecond;
        // Deliveries per second are messages per second times the receiver count.
        std::printf("%9d %12.0f %14.0f %9.2f %9.2f %9.2f %9.2f %11.2fx\n", size, perSecond, perSecond * size,
                    run.percentile(0.5), run.percentile(0.9), run.percentile(0.99), run.percentile(1.0),
                    perSecond / baseline);
        // Each row is flushed as soon as its run ends.
        std::fflush(stdout);
    }
    // Asks the server to stop and waits up to 5 s.
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
