/*
 * Runs the Linux notification and launcher-badge code against a private session bus started for
 * each test. PrivateBus launches a dbus-daemon and points DBUS_SESSION_BUS_ADDRESS at it. On
 * request it puts FakeDesktopSide on its own thread as the notification service and as a listener
 * for launcher-entry Update signals. The recorder's lists are shared with the test thread under
 * one mutex. Tests then check the text, hints and actions that reached the daemon, and check that
 * clicks signalled back reach the handler only for tagged notifications this process showed.
 */
#include "platform/linux/desktop_services.h"
#include "platform/linux/freedesktop_notifier.h"
#include "platform/linux/unity_launcher_badge.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <mutex>

using namespace ovix;

namespace {

// A notification daemon and a dock as plain recorders on a private bus. They live on their own thread:
// the notifier's call blocks the test's thread until the answer comes.
class FakeDesktopSide : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Guards every list and the capabilities, since the slots run on the side thread while the
    // test reads and changes them.
    std::mutex mutex;
    QStringList notifications;
    QStringList origins; // icon and desktop-entry hint of each notification
    QStringList badges;
    // Starts without "body-markup", so the first bodies must arrive unescaped; the test adds that
    // capability later.
    QStringList capabilities{"body"};
    QList<QStringList> actions; // of each notification
    // Notify returns ++lastId, so ids run 1, 2, 3 in the order of showing, which the click test
    // relies on.
    uint lastId = 0;

public slots:
    QStringList GetCapabilities()
    {
        std::lock_guard lock(mutex);
        return capabilities;
    }
    // Records app, summary and body joined by "|", ignoring the replace id and the timeout.
    uint Notify(const QString &app, uint, const QString &icon, const QString &summary, const QString &body,
                const QStringList &shownActions, const QVariantMap &hints, int)
    {
        std::lock_guard lock(mutex);
        notifications << app + "|" + summary + "|" + body;
        origins << icon + " " + hints.value("desktop-entry").toString();
        actions << shownActions;
        return ++lastId;
    }
    void launcherUpdate(const QString &appUri, const QVariantMap &properties)
    {
        std::lock_guard lock(mutex);
        badges << QStringLiteral("%1 %2 %3")
                      .arg(appUri, properties.value("count").toString(), properties.value("count-visible").toString());
    }
};

class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // --print-address=1 writes the bus address to stdout, which the next lines read as one
        // line.
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForStarted()) << "dbus-daemon is needed (package dbus-daemon)";
        ASSERT_TRUE(daemon.waitForReadyRead(5000));
        address = QString::fromUtf8(daemon.readLine().trimmed());
        // Set before any notifier or badge is built, so their session-bus connections go to this
        // private daemon.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    void TearDown() override
    {
        // Only tests that called startFakeDesktop run the thread; quitting it also deletes the
        // recorder through the finished connection.
        if (sideThread.isRunning()) {
            sideThread.quit();
            sideThread.wait();
        }
        daemon.kill();
        daemon.waitForFinished();
    }

    FakeDesktopSide *startFakeDesktop()
    {
        auto *side = new FakeDesktopSide;
        // Moved before the thread starts so its slots run there and not on the test thread, which
        // blocks inside the notifier's call.
        side->moveToThread(&sideThread);
        QObject::connect(&sideThread, &QThread::finished, side, &QObject::deleteLater);
        sideThread.start();
        // A named connection, separate from the default session connection the code under test
        // uses; clickNotification finds it again by this name.
        QDBusConnection bus = QDBusConnection::connectToBus(address, "fake-desktop");
        EXPECT_TRUE(bus.registerObject("/org/freedesktop/Notifications", side, QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(bus.registerService("org.freedesktop.Notifications"));
        // Empty service and path match the Update signal from any sender on any object.
        EXPECT_TRUE(bus.connect({}, {}, "com.canonical.Unity.LauncherEntry", "Update", side,
                                SLOT(launcherUpdate(QString, QVariantMap))));
        return side;
    }

    // What the daemon says when the user clicks a notification (or one of its actions).
    void clickNotification(uint id, const QString &key)
    {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                         "org.freedesktop.Notifications", "ActionInvoked");
        // Arguments follow the ActionInvoked order: notification id, then action key.
        signal << id << key;
        EXPECT_TRUE(QDBusConnection("fake-desktop").send(signal));
    }

    // Polls the condition every 10 ms for up to three seconds and returns its final value, for
    // signals that arrive asynchronously.
    static bool waitFor(const std::function<bool()> &condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 3000)
            QThread::msleep(10);
        return condition();
    }

    QProcess daemon;
    QString address;
    QThread sideThread;
};

} // namespace

TEST_F(PrivateBus, NotificationsReachTheDaemonAsPlainTextAndBadgesAreSignalled)
{
    FakeDesktopSide *side = startFakeDesktop();
    FreedesktopNotifier notifier("澜歌 IM+");
    // Reports "granted" here because a daemon owns the service name; the test without a daemon
    // gets "denied".
    EXPECT_EQ(notifier.permission(), "granted");
    EXPECT_EQ(notifier.show("澜歌 IM+", "桌面消息通知已开启"), "");
    // The body is plain text: escaped only for a daemon that reads it as markup. The summary never is markup.
    const QString typed = "<b>x</b> & <img src=x>";
    // Shown before body-markup is advertised, so the body arrives unchanged.
    EXPECT_EQ(notifier.show("<i>t</i>", typed), "");
    {
        std::lock_guard lock(side->mutex);
        side->capabilities = {"body", "body-markup"};
    }
    // The same text, after the capability change, arrives with <, > and & escaped, while the
    // summary stays as given.
    EXPECT_EQ(notifier.show("<i>t</i>", typed), "");
    {
        std::lock_guard lock(side->mutex);
        EXPECT_EQ(side->notifications, (QStringList{"澜歌 IM+|澜歌 IM+|桌面消息通知已开启",
                                                    "澜歌 IM+|<i>t</i>|<b>x</b> & <img src=x>",
                                                    "澜歌 IM+|<i>t</i>|&lt;b&gt;x&lt;/b&gt; &amp; &lt;img src=x&gt;"}));
        // Tied to the installed menu entry, so the desktop shows them under its name and icon.
        EXPECT_EQ(side->origins, QStringList(3, "ovix-im ovix-im"));
    }

    UnityLauncherBadge badge("ovix-im.desktop");
    EXPECT_EQ(badge.setCount(7), "");
    // No count hides the badge: it is sent as count 0 with count-visible false.
    EXPECT_EQ(badge.setCount(std::nullopt), "");
    // Signals get no reply, so the test waits until both have been recorded.
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard lock(side->mutex);
        return side->badges.size() == 2;
    }));
    std::lock_guard lock(side->mutex);
    EXPECT_EQ(side->badges, (QStringList{"application://ovix-im.desktop 7 true", "application://ovix-im.desktop 0 false"}));
}

TEST_F(PrivateBus, AClickedNotificationHandsItsTagOnOnceAndOnlyForNotificationsShownHere)
{
    FakeDesktopSide *side = startFakeDesktop();
    LinuxDesktopServices desktop([] {});
    QStringList opened;
    desktop.setNotificationActionHandler([&opened](const QString &tag) { opened << tag; });
    EXPECT_EQ(desktop.showActionNotification("陈 默 🙂", "你好", "chat:10002"), "");
    EXPECT_EQ(desktop.showActionNotification("产品 群", "hi", "group:1"), "");
    EXPECT_EQ(desktop.showNotification("澜歌 IM+", "桌面消息通知已开启"), "");
    {
        std::lock_guard lock(side->mutex);
        // The default action is what a click on the notification itself invokes.
        EXPECT_EQ(side->actions, (QList<QStringList>{{"default", "打开"}, {"default", "打开"}, {}}));
    }

    // Id 2 is the second notification, tagged group:1, so that tag comes first in opened.
    clickNotification(2, "default");
    clickNotification(2, "default"); // acted on once
    clickNotification(1, "close"); // not the notification's own click
    clickNotification(3, "default"); // shown without a tag
    clickNotification(77, "default"); // never shown here
    clickNotification(1, "default");
    // Signals come through the event loop of the listener's thread.
    QElapsedTimer timer;
    timer.start();
    while (opened.size() < 2 && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A further spin after the two expected tags, so any wrongly delivered click would also land
    // before the check.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(opened, (QStringList{"group:1", "chat:10002"}));
}

TEST_F(PrivateBus, WithoutANotificationDaemonShowingFailsWithAText)
{
    FreedesktopNotifier notifier("澜歌 IM+");
    // No fake desktop was started, so the notification service name has no owner.
    EXPECT_EQ(notifier.permission(), "denied");
    EXPECT_FALSE(notifier.show("t", "b").isEmpty());
}

TEST(NoSessionBus, NotificationsAndBadgeAnswerErrorsInsteadOfCrashing)
{
    // Points at a socket path that does not exist, so every connection attempt fails.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ovix-test-bus");
    EXPECT_EQ(FreedesktopNotifier("x").permission(), "denied");
    EXPECT_FALSE(FreedesktopNotifier("x").show("t", "b").isEmpty());
    EXPECT_FALSE(UnityLauncherBadge("ovix-im.desktop").setCount(1).isEmpty());
}

#include "desktop_dbus_test.moc"
