// The program stops cleanly on SIGTERM, as a service manager stops it: exit code 0, push connections
// told the server is going away, the database closed whole.
#include "TestServer.h"
#include "store/Database.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

using namespace ovix;
using namespace ovix::test;

TEST(Stop, SigtermEndsTheProgramCleanly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(OVIX_DEVSERVER_PROGRAM),
                  {"--data-dir", dir.path(), "--demo", "--http-port", "0", "--push-port", "0"});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray out;
    ASSERT_TRUE(waitUntil([&] {
        out += program.readAllStandardOutput();
        return out.contains('\n');
    }, 60000)) << out.toStdString();
    const auto found = QRegularExpression("http (\\S+) push (\\S+)").match(QString::fromUtf8(out));
    ASSERT_TRUE(found.hasMatch()) << out.toStdString();
    Http http(found.captured(1));

    const HttpResult login = http.send("POST", "/user/login?telephone=%2B8613800000001&password=" + md5("ovix1234"));
    ASSERT_EQ(login.code(), 200);
    const QByteArray token = login.envelope["token"].toString().toLatin1();
    QUrl pushUrl(found.captured(2));
    pushUrl.setQuery("token=" + QString::fromLatin1(token));
    PushClient push(pushUrl.toString());
    ASSERT_EQ(push.bind(linxiao), "200");
    ASSERT_EQ(http.post("/message", {{"content", "before the stop"}, {"format", 0}, {"title", "{}"}, {"uid", chenmo}}, token).code(), 200);

    program.terminate();   // SIGTERM
    ASSERT_TRUE(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(push.waitClosed());
    EXPECT_EQ(push.closeReason, "server stopping");

    // Closed whole: the write-ahead log was folded back in, and what was stored is there.
    EXPECT_FALSE(QFile::exists(dir.path() + "/devserver.sqlite-wal"));
    Database db;
    db.open(dir.path() + "/devserver.sqlite");
    EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(db.scalar("SELECT content FROM messages").toString(), "before the stop");
}
