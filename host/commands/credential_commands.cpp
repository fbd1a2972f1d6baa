#include "commands/credential_commands.h"

#include "commands/command_table.h"
#include "platform/credential_store.h"

#include <QJsonDocument>
#include <QJsonObject>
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

CredentialStore::Done answerWith(const QString &prefix, const CommandReply &reply)
{
    return [prefix, reply](const QString &error) {
        reply(error.isEmpty() ? CommandOutcome::success() : CommandOutcome::failure(prefix + error));
    };
}

void save(CredentialStore &store, const CommandRequest &request, const CommandReply &reply)
{
    const QString phone = request.args().value("phone").toString();
    const QString digest = request.args().value("digest").toString();
    // The texts name the field only: the digest is a secret and never goes into a message or a log.
    if (!isPhone(phone))
        return reply(CommandOutcome::failure(QStringLiteral("参数错误：phone 应为 11 位数字")));
    if (!isDigest(digest))
        return reply(CommandOutcome::failure(QStringLiteral("参数错误：digest 应为 32 位小写十六进制")));
    const QByteArray entry = QJsonDocument(QJsonObject{{"phone", phone}, {"digest", digest}}).toJson(QJsonDocument::Compact);
    store.write(entry, answerWith(QStringLiteral("保存登录信息失败："), reply));
}

void load(CredentialStore &store, const CommandReply &reply)
{
    store.read([reply](const CredentialStore::ReadResult &result) {
        if (!result.error.isEmpty())
            return reply(CommandOutcome::failure(QStringLiteral("读取登录信息失败：") + result.error));
        if (!result.data)
            return reply(CommandOutcome::success());
        // An entry that does not hold a valid pair cannot log anyone in: it reads as nothing remembered.
        const QJsonObject entry = QJsonDocument::fromJson(*result.data).object();
        const QString phone = entry.value("phone").toString();
        const QString digest = entry.value("digest").toString();
        if (!isPhone(phone) || !isDigest(digest))
            return reply(CommandOutcome::success());
        reply(CommandOutcome::success(QJsonObject{{"phone", phone}, {"digest", digest}}));
    });
}

} // namespace

void addCredentialCommands(CommandTable &table, std::shared_ptr<CredentialStore> store)
{
    // The store answers later, from its own thread, and takes its calls in turn; no pool thread waits on the
    // keyring, so a slow or absent one holds up nothing else.
    table.add({"save_login_credentials",
               {{"phone", ArgType::String}, {"digest", ArgType::String}},
               Execution::Deferred,
               {},
               [store](const CommandRequest &request, CommandReply reply) { save(*store, request, reply); }});
    table.add({"load_login_credentials", {}, Execution::Deferred, {},
               [store](const CommandRequest &, CommandReply reply) { load(*store, reply); }});
    table.add({"clear_login_credentials", {}, Execution::Deferred, {},
               [store](const CommandRequest &, CommandReply reply) {
                   store->remove(answerWith(QStringLiteral("清除登录信息失败："), reply));
               }});
}

} // namespace ovix
