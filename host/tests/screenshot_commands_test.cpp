/*
 * Tests the screenshot commands against a fake grabber, then the real Qt grabber. capture_screen
 * asks the grabber for an image, stores it in the registered ScreenshotState and answers its size.
 * take_screenshot answers the stored capture as a PNG data URL with width and height, without
 * consuming it. It fails when nothing has been captured. A failed grab answers the grabber's own
 * text and leaves the stored capture as it was.
 */
#include "app/state_registry.h"
#include "commands/command_table.h"
#include "commands/screenshot_commands.h"
#include "services/screenshot/qt_screen_grabber.h"
#include "services/screenshot/screenshot_state.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace ovix;

namespace {

// Returns whatever the test put in next, so each test chooses the image or error that the next
// capture sees.
struct FakeGrabber : ScreenGrabber {
    ScreenGrab next;
    ScreenGrab grabMainScreen() override { return next; }
};

struct ScreenshotCommands {
    StateRegistry states;
    FakeGrabber grabber;
    CommandTable table;

    ScreenshotCommands()
    {
        states.manage(std::make_shared<ScreenshotState>(), "ScreenshotState");
        addScreenshotCommands(table, states, grabber);
    }

    CommandOutcome call(const QString &name)
    {
        // Starts as a failure so that a command that never answers shows up as an error. The
        // answer is read straight after dispatch, so this helper only sees commands that answer
        // before dispatch returns.
        CommandOutcome answer = CommandOutcome::failure("no answer");
        table.dispatch(name, QJsonObject{}, {"main", QUrl("ovix://app/"), {}}, nullptr,
                       [&](const CommandOutcome &outcome) { answer = outcome; });
        return answer;
    }
};

QImage picture(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

QImage fromDataUrl(const QString &dataUrl)
{
    // Checks the prefix, then decodes everything after it as base64 PNG.
    const QString prefix = "data:image/png;base64,";
    EXPECT_TRUE(dataUrl.startsWith(prefix));
    return QImage::fromData(QByteArray::fromBase64(dataUrl.mid(prefix.size()).toLatin1()), "PNG");
}

} // namespace

TEST(ScreenshotCommands, ACaptureIsKeptAsPngAndReadAsOftenAsAsked)
{
    ScreenshotCommands host;
    // Before any capture, take_screenshot fails with its no-capture text.
    EXPECT_EQ(host.call("take_screenshot").error, "没有可用的截图");

    QImage shot = picture({40, 30}, Qt::white);
    // A single red pixel at (3, 2) on white shows that the PNG round trip keeps pixels in place,
    // and its neighbour at (4, 2) shows that the colour does not spread.
    shot.setPixelColor(3, 2, Qt::red);
    // The grab is an image paired with no error text.
    host.grabber.next = {shot, {}};
    const CommandOutcome size = host.call("capture_screen");
    ASSERT_TRUE(size.ok) << size.error.toStdString();
    EXPECT_EQ(size.value.toObject(), (QJsonObject{{"width", 40}, {"height", 30}}));

    const CommandOutcome first = host.call("take_screenshot");
    const CommandOutcome second = host.call("take_screenshot");
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.value, second.value) << "reading must not clear or change the capture";
    EXPECT_EQ(first.value["width"].toInt(), 40);
    EXPECT_EQ(first.value["height"].toInt(), 30);
    const QImage read = fromDataUrl(first.value["data_url"].toString());
    ASSERT_EQ(read.size(), QSize(40, 30));
    EXPECT_EQ(read.pixelColor(3, 2), QColor(Qt::red));
    EXPECT_EQ(read.pixelColor(4, 2), QColor(Qt::white));

    host.grabber.next = {picture({8, 6}, Qt::blue), {}};
    ASSERT_TRUE(host.call("capture_screen").ok);
    EXPECT_EQ(fromDataUrl(host.call("take_screenshot").value["data_url"].toString()).size(), QSize(8, 6))
        << "a new capture replaces the old one";
}

TEST(ScreenshotCommands, AFailedCaptureAnswersItsTextAndKeepsThePreviousOne)
{
    ScreenshotCommands host;
    host.grabber.next = {picture({4, 4}, Qt::green), {}};
    ASSERT_TRUE(host.call("capture_screen").ok);
    const QString kept = host.call("take_screenshot").value["data_url"].toString();

    // Each grabber text must come back unchanged as the command's error.
    for (const QString &error : {QString("未检测到可用屏幕"), QString("截屏失败：无法读取屏幕 :0 的内容")}) {
        host.grabber.next = {{}, error};
        const CommandOutcome outcome = host.call("capture_screen");
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, error);
        EXPECT_EQ(host.call("take_screenshot").value["data_url"].toString(), kept);
    }
}

TEST(QtScreenGrabber, GrabsThePrimaryScreenAtItsPhysicalSize)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QtScreenGrabber grabber;
    const ScreenGrab grab = grabber.grabMainScreen();
    ASSERT_FALSE(grab.image.isNull()) << grab.error.toStdString();
    // The grab is in device pixels, so a 1280×800 screen at ratio 2 must give 2560×1600.
    EXPECT_EQ(grab.image.size(), screen->geometry().size() * screen->devicePixelRatio());
}
