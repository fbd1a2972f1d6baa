/*
 * Checks and runs named commands for bridge callers. dispatch refuses, in order, a caller outside
 * the app origin, an unknown name and arguments that fail checkArguments, each as a failure
 * outcome through the reply. It then runs the handler by its Execution: directly, on the pool, or
 * as a deferred handler given a one-shot reply. Pool and deferred answers are posted to the
 * application object's thread and dropped if replyContext has been deleted by then.
 */
#include "commands/command_table.h"

#include "shell/app_origin.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace ovix {

namespace {

bool isChannel(const QJsonValue &value)
{
    if (!value.isObject())
        return false;
    const QJsonValue id = value.toObject().value(QLatin1String(kChannelKey));
    // The id must be a whole non-negative number: 3 passes, -1 fails the last test, and 2.5 fails
    // the equality whatever toInt returns.
    return id.isDouble() && id.toDouble() == double(id.toInt(-1)) && id.toInt(-1) >= 0;
}

bool hasType(const QJsonValue &value, ArgType type)
{
    switch (type) {
    case ArgType::Boolean: return value.isBool();
    case ArgType::Number: return value.isDouble();
    case ArgType::String: return value.isString();
    case ArgType::Object: return value.isObject();
    case ArgType::Array: return value.isArray();
    case ArgType::NumberOrNull: return value.isDouble() || value.isNull();
    case ArgType::Channel: return isChannel(value);
    }
    return false;
}

QString typeName(ArgType type)
{
    switch (type) {
    case ArgType::Boolean: return QStringLiteral("布尔值");
    case ArgType::Number: return QStringLiteral("数字");
    case ArgType::String: return QStringLiteral("字符串");
    case ArgType::Object: return QStringLiteral("对象");
    case ArgType::Array: return QStringLiteral("数组");
    case ArgType::NumberOrNull: return QStringLiteral("数字或 null");
    case ArgType::Channel: return QStringLiteral("进度通道");
    }
    return {};
}

} // namespace

bool CommandRequest::has(const QString &key) const
{
    // A key present with null counts as absent.
    return m_args.contains(key) && !m_args.value(key).isNull();
}

std::function<void(const QJsonValue &)> CommandRequest::channel(const QString &key) const
{
    // A missing or malformed channel gives -1, and the returned function then sends nothing.
    const int id = m_args.value(key).toObject().value(QLatin1String(kChannelKey)).toInt(-1);
    ChannelSender send = m_caller.sendToChannel;
    return [send, id](const QJsonValue &message) {
        if (send && id >= 0)
            send(id, message);
    };
}

// A null pool means the global one.
CommandTable::CommandTable(QThreadPool *pool) : m_pool(pool ? pool : QThreadPool::globalInstance()) {}

void CommandTable::add(CommandDef def)
{
    // The assertion only acts where assertions are compiled in; otherwise insert replaces an
    // earlier definition of the same name.
    Q_ASSERT(!m_commands.contains(def.name));
    m_commands.insert(def.name, std::move(def));
}

QStringList CommandTable::names() const
{
    QStringList names = m_commands.keys();
    // QHash has no stable order, so the names are sorted.
    names.sort();
    return names;
}

QString CommandTable::checkArguments(const CommandDef &def, const QJsonValue &args)
{
    // Null or undefined arguments stand for an empty object, so commands whose arguments are all
    // optional accept them.
    if (!args.isObject() && !args.isNull() && !args.isUndefined())
        return QStringLiteral("命令 %1 的参数必须是一个对象").arg(def.name);
    const QJsonObject object = args.toObject();
    for (const ArgDef &arg : def.args) {
        const QJsonValue value = object.value(arg.key);
        // Null counts as missing except for NumberOrNull: {"flashing": null} for a required
        // Boolean gives the missing-argument error. Keys the definition does not list are not
        // checked.
        const bool absent = value.isUndefined() || (value.isNull() && arg.type != ArgType::NumberOrNull);
        if (absent) {
            if (arg.required)
                return QStringLiteral("命令 %1 缺少参数 %2").arg(def.name, arg.key);
            continue;
        }
        if (!hasType(value, arg.type))
            return QStringLiteral("命令 %1 的参数 %2 应为%3").arg(def.name, arg.key, typeName(arg.type));
    }
    return {};
}

void CommandTable::dispatch(const QString &name, const QJsonValue &args, const Caller &caller,
                            QObject *replyContext, Reply reply) const
{
    if (!isAppOrigin(caller.pageUrl)) {
        reply(CommandOutcome::failure(
            QStringLiteral("拒绝调用 %1：调用方页面不属于应用（%2）").arg(name, caller.pageUrl.toDisplayString())));
        return;
    }
    const auto found = m_commands.constFind(name);
    if (found == m_commands.cend()) {
        reply(CommandOutcome::failure(QStringLiteral("未知命令：%1").arg(name)));
        return;
    }
    const CommandDef &def = *found;
    const QString argumentError = checkArguments(def, args);
    if (!argumentError.isEmpty()) {
        reply(CommandOutcome::failure(QStringLiteral("参数错误：") + argumentError));
        return;
    }

    CommandRequest request(caller, args.toObject());
    if (def.execution == Execution::MainThread) {
        reply(def.handler(request));
        return;
    }
    QPointer<QObject> context(replyContext);
    if (def.execution == Execution::Deferred) {
        // Shared by every copy of the reply callback, so only the first answer is posted and later
        // ones are ignored.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        def.deferred(request, [context, reply, answered](const CommandOutcome &outcome) {
            if (answered->exchange(true))
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [context, reply, outcome] {
                    if (context)
                        reply(outcome);
                },
                Qt::QueuedConnection);
        });
        return;
    }
    // The handler and request are captured by value, so the task does not depend on the table or
    // the caller's objects after dispatch returns.
    CommandHandler handler = def.handler;
    m_pool->start([handler, request, context, reply] {
        CommandOutcome outcome = handler(request);
        // Answer on the main thread; the context is checked there, where it can be deleted.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [context, reply, outcome] {
                if (context)
                    reply(outcome);
            },
            Qt::QueuedConnection);
    });
}

} // namespace ovix
