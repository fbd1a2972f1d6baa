/*
 * Captures the main screen into the shared ScreenshotState and hands it back to pages on request.
 * `capture_screen` grabs the screen, encodes it as PNG and stores it under the state's mutex,
 * answering only the size. `take_screenshot` reads the stored PNG under the same mutex and returns
 * it base64-encoded as a data URL, so a capture must come first. Both commands run on the main
 * thread.
 */
#include "commands/screenshot_commands.h"

#include "app/state_registry.h"
#include "commands/command_table.h"
#include "services/screenshot/screen_grabber.h"
#include "services/screenshot/screenshot_state.h"

#include <QBuffer>
#include <QImageWriter>
#include <QJsonObject>

namespace ovix {

namespace {

CommandOutcome capture(StateRegistry &states, ScreenGrabber &grabber)
{
    const auto state = states.get<ScreenshotState>();
    if (!state)
        return CommandOutcome::failure(QStringLiteral("获取屏幕信息失败：截图状态未注册"));
    const ScreenGrab grab = grabber.grabMainScreen();
    if (grab.image.isNull())
        return CommandOutcome::failure(grab.error.isEmpty() ? QStringLiteral("截屏失败：没有图像") : grab.error);

    // The image is encoded before the lock is taken, so the mutex is held only while the stored
    // capture is swapped.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(grab.image))
        return CommandOutcome::failure(QStringLiteral("编码截图失败：") + writer.errorString());

    const auto width = std::uint32_t(grab.image.width());
    const auto height = std::uint32_t(grab.image.height());
    {
        std::lock_guard lock(state->mutex);
        // A new capture replaces the previous one entirely. A failed grab or encode returns
        // earlier and leaves the old capture in place.
        state->capture = ScreenshotState::Capture{width, height, std::move(png)};
    }
    return CommandOutcome::success(QJsonObject{{"width", double(width)}, {"height", double(height)}});
}

CommandOutcome take(StateRegistry &states)
{
    const auto state = states.get<ScreenshotState>();
    if (!state)
        return CommandOutcome::failure(QStringLiteral("没有可用的截图"));
    std::lock_guard lock(state->mutex);
    if (!state->capture)
        return CommandOutcome::failure(QStringLiteral("没有可用的截图"));
    // The lock is still held here, so the capture cannot be replaced while it is being
    // base64-encoded into the answer.
    const QString dataUrl = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(state->capture->png.toBase64());
    return CommandOutcome::success(QJsonObject{{"width", double(state->capture->width)},
                                               {"height", double(state->capture->height)},
                                               {"data_url", dataUrl}});
}

} // namespace

void addScreenshotCommands(CommandTable &table, StateRegistry &states, ScreenGrabber &grabber)
{
    table.add({"capture_screen", {}, Execution::MainThread,
               [&states, &grabber](const CommandRequest &) { return capture(states, grabber); }});
    table.add({"take_screenshot", {}, Execution::MainThread,
               [&states](const CommandRequest &) { return take(states); }});
}

} // namespace ovix
