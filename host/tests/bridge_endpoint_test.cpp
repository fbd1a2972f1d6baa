// A reply goes back only to a page of the origin that asked: a page that left the app while its command ran
// gets nothing.
#include "bridge/bridge_endpoint.h"
#include "commands/command_table.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace ovix;

namespace {

// One commandReplied signal as the test received it.
struct Reply {
    int callId;
    bool ok;
    QString text;
};

class BridgeEndpointTest : public ::testing::Test {
protected:
    BridgeEndpointTest()
    {
        // slow_secret blocks on the semaphore, so the test can change the page URL while the
        // command is still running on the pool.
        table.add({"slow_secret", {}, Execution::TaskPool, [this](const CommandRequest &) {
                       release.acquire();
                       return CommandOutcome::success(QStringLiteral("secret"));
                   }});
        QObject::connect(&endpoint, &BridgeEndpoint::commandReplied,
                         [this](int callId, bool ok, const QString &text) { replies.append({callId, ok, text}); });
    }

    // Lets the slow command finish and its answer travel back to this thread.
    void finishSlowCommand()
    {
        // release unblocks the handler, waitForDone lets the pool finish, and a few processEvents
        // rounds deliver the queued reply to this thread.
        release.release();
        pool.waitForDone();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QThreadPool pool;
    CommandTable table{&pool};
    QSemaphore release;
    QUrl pageUrl{QStringLiteral("ovix://app/main")};
    // The endpoint reads the page URL through this lambda, so the tests steer it by assigning
    // pageUrl between invoke and the reply.
    BridgeEndpoint endpoint{QStringLiteral("main"), [this] { return pageUrl; }, table, {}};
    QList<Reply> replies;
};

} // namespace

TEST_F(BridgeEndpointTest, AnswersThePageThatStaysInTheApp)
{
    endpoint.invoke(1, "slow_secret", "{}");
    // A new path and query on the same origin still count as staying in the app.
    pageUrl = QUrl(QStringLiteral("ovix://app/chat?id=2")); // routing inside the app
    finishSlowCommand();
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].callId, 1);
    EXPECT_TRUE(replies[0].ok);
    EXPECT_EQ(replies[0].text, QStringLiteral("\"secret\""));
}

TEST_F(BridgeEndpointTest, DropsTheReplyWhenThePageLeftTheApp)
{
    // Another scheme, about:blank, a data URL and the app host with a port all count as leaving.
    // replies is cleared on each round.
    for (const char *elsewhere : {"http://127.0.0.1:8000/", "about:blank", "data:text/html,x", "ovix://app:1/"}) {
        replies.clear();
        pageUrl = QUrl(QStringLiteral("ovix://app/"));
        endpoint.invoke(7, "slow_secret", "{}");
        pageUrl = QUrl(QString::fromLatin1(elsewhere));
        finishSlowCommand();
        EXPECT_TRUE(replies.isEmpty()) << elsewhere;
    }
}

TEST_F(BridgeEndpointTest, AForeignPageHearsItsRefusalOnly)
{
    // A page that is already foreign when it invokes gets exactly one failure reply, which names
    // the refused command and carries none of the command's result.
    pageUrl = QUrl(QStringLiteral("https://evil.test/"));
    endpoint.invoke(3, "slow_secret", "{}");
    finishSlowCommand();
    ASSERT_EQ(replies.size(), 1);
    EXPECT_FALSE(replies[0].ok);
    EXPECT_TRUE(replies[0].text.startsWith(QStringLiteral("拒绝调用 slow_secret"))) << replies[0].text.toStdString();
}
