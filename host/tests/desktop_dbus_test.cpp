#include "platform/linux/freedesktop_notifier.h"
#include "platform/linux/unity_launcher_badge.h"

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
    std::mutex mutex;
    QStringList notifications;
    QStringList origins; // icon and desktop-entry hint of each notification
    QStringList badges;
    QStringList capabilities{"body"};

public slots:
    QStringList GetCapabilities()
    {
        std::lock_guard lock(mutex);
        return capabilities;
    }
    uint Notify(const QString &app, uint, const QString &icon, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int)
    {
        std::lock_guard lock(mutex);
        notifications << app + "|" + summary + "|" + body;
        origins << icon + " " + hints.value("desktop-entry").toString();
        return 1;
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
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForStarted()) << "dbus-daemon is needed (package dbus-daemon)";
        ASSERT_TRUE(daemon.waitForReadyRead(5000));
        address = QString::fromUtf8(daemon.readLine().trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    void TearDown() override
    {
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
        side->moveToThread(&sideThread);
        QObject::connect(&sideThread, &QThread::finished, side, &QObject::deleteLater);
        sideThread.start();
        QDBusConnection bus = QDBusConnection::connectToBus(address, "fake-desktop");
        EXPECT_TRUE(bus.registerObject("/org/freedesktop/Notifications", side, QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(bus.registerService("org.freedesktop.Notifications"));
        EXPECT_TRUE(bus.connect({}, {}, "com.canonical.Unity.LauncherEntry", "Update", side,
                                SLOT(launcherUpdate(QString, QVariantMap))));
        return side;
    }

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
    EXPECT_EQ(notifier.permission(), "granted");
    EXPECT_EQ(notifier.show("澜歌 IM+", "桌面消息通知已开启"), "");
    // The body is plain text: escaped only for a daemon that reads it as markup. The summary never is markup.
    const QString typed = "<b>x</b> & <img src=x>";
    EXPECT_EQ(notifier.show("<i>t</i>", typed), "");
    {
        std::lock_guard lock(side->mutex);
        side->capabilities = {"body", "body-markup"};
    }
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
    EXPECT_EQ(badge.setCount(std::nullopt), "");
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard lock(side->mutex);
        return side->badges.size() == 2;
    }));
    std::lock_guard lock(side->mutex);
    EXPECT_EQ(side->badges, (QStringList{"application://ovix-im.desktop 7 true", "application://ovix-im.desktop 0 false"}));
}

TEST_F(PrivateBus, WithoutANotificationDaemonShowingFailsWithAText)
{
    FreedesktopNotifier notifier("澜歌 IM+");
    EXPECT_EQ(notifier.permission(), "denied");
    EXPECT_FALSE(notifier.show("t", "b").isEmpty());
}

TEST(NoSessionBus, NotificationsAndBadgeAnswerErrorsInsteadOfCrashing)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ovix-test-bus");
    EXPECT_EQ(FreedesktopNotifier("x").permission(), "denied");
    EXPECT_FALSE(FreedesktopNotifier("x").show("t", "b").isEmpty());
    EXPECT_FALSE(UnityLauncherBadge("ovix-im.desktop").setCount(1).isEmpty());
}

#include "desktop_dbus_test.moc"
