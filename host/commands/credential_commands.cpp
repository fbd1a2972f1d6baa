#include "commands/credential_commands.h"

#include "commands/command_table.h"
#include "platform/credential_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>

namespace ovix {

namespace {

bool isPhone(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{11}$"));
    return pattern.match(text).hasMatch();
}

bool isDigest(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(text).hasMatch();
}

// Keyring calls run on the task pool; one at a time, so a save and a clear cannot interleave.
struct GuardedStore {
    std::shared_ptr<CredentialStore> store;
    QMutex mutex;
};

CommandOutcome save(GuardedStore &guarded, const CommandRequest &request)
{
    const QString phone = request.args().value("phone").toString();
    const QString digest = request.args().value("digest").toString();
    // The texts name the field only: the digest is a secret and never goes into a message or a log.
    if (!isPhone(phone))
        return CommandOutcome::failure(QStringLiteral("参数错误：phone 应为 11 位数字"));
    if (!isDigest(digest))
        return CommandOutcome::failure(QStringLiteral("参数错误：digest 应为 32 位小写十六进制"));
    const QByteArray entry = QJsonDocument(QJsonObject{{"phone", phone}, {"digest", digest}}).toJson(QJsonDocument::Compact);
    QMutexLocker lock(&guarded.mutex);
    const QString error = guarded.store->write(entry);
    if (!error.isEmpty())
        return CommandOutcome::failure(QStringLiteral("保存登录信息失败：") + error);
    return CommandOutcome::success();
}

CommandOutcome load(GuardedStore &guarded)
{
    CredentialStore::ReadResult result;
    {
        QMutexLocker lock(&guarded.mutex);
        result = guarded.store->read();
    }
    if (!result.error.isEmpty())
        return CommandOutcome::failure(QStringLiteral("读取登录信息失败：") + result.error);
    if (!result.data)
        return CommandOutcome::success();
    // An entry that does not hold a valid pair cannot log anyone in: it reads as nothing remembered.
    const QJsonObject entry = QJsonDocument::fromJson(*result.data).object();
    const QString phone = entry.value("phone").toString();
    const QString digest = entry.value("digest").toString();
    if (!isPhone(phone) || !isDigest(digest))
        return CommandOutcome::success();
    return CommandOutcome::success(QJsonObject{{"phone", phone}, {"digest", digest}});
}

CommandOutcome clear(GuardedStore &guarded)
{
    QMutexLocker lock(&guarded.mutex);
    const QString error = guarded.store->remove();
    if (!error.isEmpty())
        return CommandOutcome::failure(QStringLiteral("清除登录信息失败：") + error);
    return CommandOutcome::success();
}

} // namespace

void addCredentialCommands(CommandTable &table, std::shared_ptr<CredentialStore> store)
{
    // Shared by the handlers and every running task, so a call still in the pool outlives the table.
    auto guarded = std::make_shared<GuardedStore>();
    guarded->store = std::move(store);
    table.add({"save_login_credentials",
               {{"phone", ArgType::String}, {"digest", ArgType::String}},
               Execution::TaskPool,
               [guarded](const CommandRequest &request) { return save(*guarded, request); }});
    table.add({"load_login_credentials", {}, Execution::TaskPool,
               [guarded](const CommandRequest &) { return load(*guarded); }});
    table.add({"clear_login_credentials", {}, Execution::TaskPool,
               [guarded](const CommandRequest &) { return clear(*guarded); }});
}

} // namespace ovix
