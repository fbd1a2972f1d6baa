// Every command that works off the main thread, fired together many times: each call is answered, nothing
// crashes (this file also runs in an address-sanitized build), and a slow or absent keyring holds up neither
// the update check nor text recognition.
#include "app/state_registry.h"
#include "commands/command_table.h"
#include "commands/credential_commands.h"
#include "commands/ocr_commands.h"
#include "commands/update_commands.h"
#include "platform/credential_store.h"
#include "platform/serial_job_queue.h"
#include "services/update/update_download_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>

using namespace ovix;
using namespace std::chrono_literals;

namespace {

// A keyring behind the same queue the host uses; its service answers after `delayMs`, or never when negative.
class QueuedKeyring : public CredentialStore {
public:
    // The queue's time-out bounds how long any call waits. m_delayMs decides whether and when the
    // job itself answers.
    QueuedKeyring(int delayMs, std::chrono::milliseconds timeout) : m_delayMs(delayMs), m_jobs(timeout) {}

    // Each operation hands the queue a start function plus the text it answers with if the
    // time-out comes first. The work touches m_entry only under m_mutex.
    void write(const QByteArray &data, Done done) override
    {
        m_jobs.run<QString>(later<QString>([this, data] {
                                std::lock_guard lock(m_mutex);
                                m_entry = data;
                                return QString();
                            }),
                            QStringLiteral("系统密钥环没有响应"), std::move(done));
    }
    // A read answers no error together with the last written entry, or with no entry after a
    // remove. On time-out it answers the given text and no entry.
    void read(ReadDone done) override
    {
        m_jobs.run<ReadResult>(later<ReadResult>([this] {
                                   std::lock_guard lock(m_mutex);
                                   return ReadResult{{}, m_entry};
                               }),
                               ReadResult{QStringLiteral("系统密钥环没有响应"), std::nullopt}, std::move(done));
    }
    void remove(Done done) override
    {
        m_jobs.run<QString>(later<QString>([this] {
                                std::lock_guard lock(m_mutex);
                                m_entry.reset();
                                return QString();
                            }),
                            QStringLiteral("系统密钥环没有响应"), std::move(done));
    }

private:
    // Runs the work from a single-shot timer after delay milliseconds and passes its result to
    // finish. With a negative delay the start function arranges nothing, so finish is never called
    // and only the queue's time-out answers.
    template <typename Result>
    SerialJobQueue::Start<Result> later(std::function<Result()> work)
    {
        const int delay = m_delayMs;
        return [delay, work](std::function<void(Result)> finish) {
            if (delay >= 0)
                QTimer::singleShot(delay, [finish, work] { finish(work()); });
        };
    }

    // Milliseconds before each job answers; a negative value means never.
    int m_delayMs;
    std::mutex m_mutex;
    // The single stored entry. It is empty until written and again after a remove.
    std::optional<QByteArray> m_entry;
    // Declared last, so it is destroyed before m_entry and m_mutex, which its jobs use.
    SerialJobQueue m_jobs;
};

// Answers every request with a small manifest; served by the test's own thread.
class ManifestServer {
public:
    // Listens on a free localhost port. Each request is read and discarded, then answered with one
    // fixed JSON body, and the connection is closed.
    ManifestServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Each socket deletes itself once the peer disconnects, so the server keeps no
                // list of sockets.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    const QByteArray body = R"({"version":"3.3.0","notes":"n"})";
                    // Content-Length plus Connection: close let the client read exactly the body
                    // and see where the response ends.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                                  + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    // serverPort is 0 unless the constructor's listen succeeded.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/update.json").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

class PoolStress : public ::testing::Test {
protected:
    // Call this once at the start of each test, before fire. It registers an UpdateDownloadState,
    // points downloads at the temporary directory through the out-parameter, and makes opening a
    // file do nothing. It also installs a shell script that prints a fixed word as the recogniser
    // and gives the keyring to the credential commands.
    void build(std::shared_ptr<CredentialStore> keyring)
    {
        states.manage(std::make_shared<UpdateDownloadState>(), QStringLiteral("UpdateDownloadState"));
        UpdateDownloadEnv env;
        env.downloadsFolder = [this](QString &folder) {
            folder = dir.path();
            return QString();
        };
        env.openFile = [](const QString &) { return QString(); };
        addUpdateCommands(table, states, env);
        addOcrCommands(table, {"#!/bin/sh\necho 文字\n", dir.path(), 5000});
        addCredentialCommands(table, std::move(keyring));
    }

    struct Call {
        QString name;
        QJsonObject args;
    };

    // Fires every call at once and serves events until all are answered or `limitMs` passed.
    QList<std::optional<CommandOutcome>> fire(const QList<Call> &calls, int limitMs = 20000)
    {
        // There is one slot per call, filled by that call's callback; an empty slot means the call
        // is still unanswered. dispatch returns at once, so answers only arrive while events are
        // served below.
        QList<std::optional<CommandOutcome>> answers(calls.size());
        for (qsizetype i = 0; i < calls.size(); ++i) {
            // Every call shares one caller description and the same context object.
            table.dispatch(calls[i].name, calls[i].args, {"main", QUrl("ovix://app/"), {}}, &context,
                           [&answers, i](const CommandOutcome &outcome) { answers[i] = outcome; });
        }
        QElapsedTimer clock;
        clock.start();
        const auto allAnswered = [&] {
            return std::all_of(answers.cbegin(), answers.cend(), [](const auto &a) { return a.has_value(); });
        };
        // The 10 ms cap on processEvents lets timers, sockets and queued callbacks run between
        // checks.
        while (!allAnswered() && clock.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return answers;
    }

    QList<Call> everyPoolCommand(int index) const
    {
        // Gives a distinct phone number per round. Round 7 gives 138 followed by 00000007, which
        // is eleven digits.
        const QString phone = QStringLiteral("138%1").arg(index % 100000000, 8, 10, QLatin1Char('0'));
        // Entries 0 and 1 are the update check and a valid recognition, which the silent-keyring
        // test takes with mid(0, 2). From entry 4 on come the keyring calls, taken with mid(4).
        // The three clears in a row show that clearing an absent entry is still answered.
        return {
            {"check_for_update", {{"manifestUrl", manifests.url()}}},
            {"recognize_text", {{"data", QString::fromLatin1(QByteArray("png").toBase64())}}},
            {"recognize_text", {{"data", "not base64!"}}},
            {"download_update", {{"url", manifests.url() + "/x.deb"}, {"fileName", "x.deb"}, {"onEvent", QJsonObject{{"__ovixChannel", 1}}}}},
            {"save_login_credentials", {{"phone", phone}, {"digest", "0123456789abcdef0123456789abcdef"}}},
            {"load_login_credentials", {}},
            {"clear_login_credentials", {}},
            {"clear_login_credentials", {}},
            {"clear_login_credentials", {}},
        };
    }

    QTemporaryDir dir;
    ManifestServer manifests;
    StateRegistry states;
    CommandTable table;
    QObject context;
};

} // namespace

TEST_F(PoolStress, EveryCallIsAnsweredWhenAllRunTogetherManyTimes)
{
    // Uses a 1 ms keyring with a 2 s time-out, and 15 rounds of 9 calls give 135 calls. Each
    // keyring job answers long before its time-out, so every keyring call must succeed.
    build(std::make_shared<QueuedKeyring>(1, 2s));
    QList<Call> calls;
    for (int round = 0; round < 15; ++round)
        calls += everyPoolCommand(round);
    const auto answers = fire(calls, 60000);
    for (qsizetype i = 0; i < calls.size(); ++i) {
        ASSERT_TRUE(answers[i]) << calls[i].name.toStdString() << " #" << i << " never answered";
        // Only calls with valid input must succeed. The bad base64, the recognition and the
        // download need only be answered.
        if (calls[i].name == "check_for_update" || calls[i].name.endsWith("_login_credentials"))
            EXPECT_TRUE(answers[i]->ok) << calls[i].name.toStdString() << ": " << answers[i]->error.toStdString();
    }
}

TEST_F(PoolStress, ASilentKeyringHoldsUpNothingElse)
{
    // Uses a keyring that never answers, with a 4 s time-out. The other calls get a 3.5 s limit,
    // which ends before any keyring call can time out, so none of them can have waited for one.
    build(std::make_shared<QueuedKeyring>(-1, 4s));
    QList<Call> keyringCalls;
    for (int i = 0; i < 12; ++i)
        keyringCalls += everyPoolCommand(i).mid(4);
    QList<Call> otherCalls;
    // mid(0, 2) keeps the update check and the valid recognition, so 4 rounds give 8 calls.
    for (int i = 0; i < 4; ++i)
        otherCalls += everyPoolCommand(i).mid(0, 2);

    // The keyring calls go first and stay unanswered for a while; the others must not wait for them.
    QList<std::optional<CommandOutcome>> keyringAnswers(keyringCalls.size());
    for (qsizetype i = 0; i < keyringCalls.size(); ++i) {
        table.dispatch(keyringCalls[i].name, keyringCalls[i].args, {"main", QUrl("ovix://app/"), {}}, &context,
                       [&keyringAnswers, i](const CommandOutcome &outcome) { keyringAnswers[i] = outcome; });
    }
    const auto others = fire(otherCalls, 3500);
    for (qsizetype i = 0; i < otherCalls.size(); ++i) {
        ASSERT_TRUE(others[i]) << otherCalls[i].name.toStdString() << " waited behind the keyring";
        EXPECT_TRUE(others[i]->ok) << others[i]->error.toStdString();
    }

    // Then every keyring call is answered with the time-out, none left hanging.
    QElapsedTimer clock;
    clock.start();
    const auto allAnswered = [&] {
        return std::all_of(keyringAnswers.cbegin(), keyringAnswers.cend(), [](const auto &a) { return a.has_value(); });
    };
    // 8 s leaves room past the 4 s time-out for every queued keyring call to be answered.
    while (!allAnswered() && clock.elapsed() < 8000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (qsizetype i = 0; i < keyringCalls.size(); ++i) {
        ASSERT_TRUE(keyringAnswers[i]) << keyringCalls[i].name.toStdString() << " never answered";
        EXPECT_FALSE(keyringAnswers[i]->ok);
        // endsWith, rather than equality, allows the command to put its own text before the
        // keyring's time-out text.
        EXPECT_TRUE(keyringAnswers[i]->error.endsWith(QStringLiteral("系统密钥环没有响应")))
            << keyringAnswers[i]->error.toStdString();
    }
}
