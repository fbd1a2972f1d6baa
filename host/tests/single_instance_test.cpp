/*
 * Tests the single-instance guard. singleInstanceServerPath puts the local socket in the runtime
 * directory, or in the profile directory when there is none. The first SingleInstance to call
 * claimOrHandOver listens at that path and gets true. A later one connects, gets false, and makes
 * the first emit reopenRequested. A socket file left with no listener is taken over.
 */
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ovix;

namespace {

// Pumps events for up to 3 s until done holds, then checks once more so that success on the last
// round still counts.
bool waitFor(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(3000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// What a crashed instance leaves behind: a socket file nobody listens on.
void leaveDeadSocket(const QString &path)
{
    // Binding a Unix socket creates its file. Closing it without listen leaves the file with
    // nobody accepting, as after a crash.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most size minus one bytes into the zero-filled address keeps the path terminated.
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    close(fd);
}

} // namespace

TEST(SingleInstance, TheSocketLivesInAPrivateDirectory)
{
    EXPECT_EQ(singleInstanceServerPath("/run/user/1000", "/home/u/profile", "com.harlume.ovix-1000"),
              "/run/user/1000/com.harlume.ovix-1000");
    EXPECT_EQ(singleInstanceServerPath("", "/home/u/profile", "com.harlume.ovix-1000"),
              "/home/u/profile/com.harlume.ovix-1000")
        << "without a runtime directory the profile's own directory, never the shared temp dir";
}

TEST(SingleInstance, ALaterLaunchRevealsTheFirstAndASquatterIsIgnored)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The pid keeps test runs that happen at the same time from sharing a name.
    const QString name = QStringLiteral("ovix-test-%1").arg(QCoreApplication::applicationPid());

    // Another user holding the name in the shared temp directory must not receive our hand-over.
    QLocalServer squatter;
    // A bare name puts this socket in the shared temporary directory. The instance below uses a
    // full path, so it must never connect here.
    ASSERT_TRUE(squatter.listen(name));
    bool squatterReached = false;
    QObject::connect(&squatter, &QLocalServer::newConnection, [&] { squatterReached = true; });

    const QString path = singleInstanceServerPath(runtime.path(), QString(), name);
    SingleInstance first(path);
    ASSERT_TRUE(first.claimOrHandOver());
    EXPECT_TRUE(QFileInfo(path).exists());
    int reopens = 0;
    QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopens; });

    SingleInstance second(path);
    EXPECT_FALSE(second.claimOrHandOver());
    EXPECT_TRUE(waitFor([&] { return reopens == 1; }));
    // One more event round gives a stray connection to the squatter time to arrive before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(squatterReached);
}

TEST(SingleInstance, ASocketLeftByADeadInstanceIsTakenOver)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString path = singleInstanceServerPath(runtime.path(), QString(), QStringLiteral("ovix-test"));
    leaveDeadSocket(path);
    ASSERT_TRUE(QFileInfo(path).exists());

    SingleInstance instance(path);
    EXPECT_TRUE(instance.claimOrHandOver());
    int reopens = 0;
    QObject::connect(&instance, &SingleInstance::reopenRequested, [&] { ++reopens; });
    // The second instance is a temporary that hands over and is destroyed at once; the signal
    // still arrives through the event loop.
    EXPECT_FALSE(SingleInstance(path).claimOrHandOver());
    EXPECT_TRUE(waitFor([&] { return reopens == 1; }));
}
