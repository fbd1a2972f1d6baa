/*
 * Exposes update checking and downloading to pages and ties them to quit through the shared
 * UpdateDownloadState. Pool tasks count themselves in `running` while they work. The check is
 * handed the `quitting` flag and the download the whole state, and `cancel_update_download` only
 * sets `cancel`. At quit, `stopUpdateTasks` sets `quitting` and serves events until the count
 * falls to zero or the limit runs out.
 */
#include "commands/update_commands.h"

#include "app/identity.h"
#include "app/state_registry.h"
#include "commands/command_table.h"
#include "services/update/platform_keys.h"
#include "services/update/update_checker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <exception>

namespace ovix {

namespace {

// Nothing may escape a pool task: whatever goes wrong still answers the page.
template <typename Work>
CommandOutcome guarded(const QString &prefix, Work work)
{
    try {
        return work();
    } catch (const std::exception &e) {
        return CommandOutcome::failure(prefix + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return CommandOutcome::failure(prefix + QStringLiteral("未知错误"));
    }
}

// Counts a running check or download for the quit to wait on.
struct RunningTask {
    // The count rises on construction and falls in the destructor, so it falls even when the work
    // throws and `guarded` catches it. A null state counts nothing.
    explicit RunningTask(std::shared_ptr<UpdateDownloadState> state) : state(std::move(state))
    {
        if (this->state)
            this->state->running.fetch_add(1);
    }
    ~RunningTask()
    {
        if (state)
            state->running.fetch_sub(1);
    }
    std::shared_ptr<UpdateDownloadState> state;
};

} // namespace

void addUpdateCommands(CommandTable &table, StateRegistry &states, UpdateDownloadEnv env)
{
    table.add({"check_for_update", {{"manifestUrl", ArgType::String}}, Execution::TaskPool,
               [&states](const CommandRequest &request) {
                   return guarded(QStringLiteral("检查更新失败："), [&] {
                       const auto state = states.get<UpdateDownloadState>();
                       // The check still runs without a registered state, only uncounted, without
                       // the quitting flag and without recording an installer.
                       const RunningTask running(state);
                       const QString manifestUrl = request.args().value("manifestUrl").toString();
                       // The check runs against this build's version and platform keys and waits
                       // at most twelve seconds.
                       const UpdateCheckOutcome outcome =
                           checkForUpdate(manifestUrl, QString::fromLatin1(identity::kVersion), buildPlatformKeys(),
                                          std::chrono::seconds(12), state ? &state->quitting : nullptr);
                       if (!outcome.result)
                           return CommandOutcome::failure(outcome.error);
                       // A found installer is recorded in the state together with the manifest
                       // URL, trimmed.
                       if (state && outcome.result->installer)
                           state->announce(*outcome.result->installer, QUrl(manifestUrl.trimmed()));
                       return CommandOutcome::success(outcome.result->toJsonObject());
                   });
               }});

    table.add({"download_update",
               {{"url", ArgType::String}, {"fileName", ArgType::String}, {"onEvent", ArgType::Channel}},
               Execution::TaskPool, [&states, env](const CommandRequest &request) {
                   return guarded(QStringLiteral("下载更新失败："), [&] {
                       const auto state = states.get<UpdateDownloadState>();
                       // Unlike the check, a download needs the state, since the downloader is
                       // given it.
                       if (!state)
                           return CommandOutcome::failure(QStringLiteral("下载更新失败：下载状态未注册"));
                       const RunningTask running(state);
                       const auto send = request.channel("onEvent");
                       const UpdateDownloadResult result =
                           downloadUpdate(request.args().value("url").toString(),
                                          request.args().value("fileName").toString(), *state, env,
                                          [&send](const QJsonObject &event) { send(event); });
                       return result.ok ? CommandOutcome::success(result.text) : CommandOutcome::failure(result.text);
                   });
               }});

    table.add({"cancel_update_download", {}, Execution::MainThread, [&states](const CommandRequest &) {
                   if (const auto state = states.get<UpdateDownloadState>())
                       state->cancel.store(true);
                   return CommandOutcome::success();
               }});
}

void stopUpdateTasks(UpdateDownloadState &state, std::chrono::milliseconds limit)
{
    // The flag is set before the wait, so tasks can see it and wind down while the loop below
    // runs.
    state.quitting.store(true);
    QElapsedTimer clock;
    clock.start();
    // Events go on being served meanwhile: the tasks need theirs to notice, and a finishing download may ask
    // the main thread to open its file.
    while (state.running.load() > 0 && clock.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

} // namespace ovix
