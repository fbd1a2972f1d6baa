#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QThreadPool;

namespace ovix {

// What a command answers: a JSON result (null for none) or one error text.
struct CommandOutcome {
    bool ok = true;
    QJsonValue value;
    QString error;

    static CommandOutcome success(QJsonValue value = QJsonValue::Null) { return {true, std::move(value), {}}; }
    static CommandOutcome failure(QString text) { return {false, QJsonValue::Null, std::move(text)}; }
};

// Sends one message on a progress channel the caller created; safe to call from any thread.
using ChannelSender = std::function<void(int channelId, const QJsonValue &message)>;

// Who is calling: the label of the calling web view, the URL of its page, and how to reach its
// progress channels.
struct Caller {
    QString label;
    QUrl pageUrl;
    ChannelSender sendToChannel;
};

enum class ArgType { Boolean, Number, String, Object, Array, NumberOrNull, Channel };

struct ArgDef {
    QString key;
    ArgType type;
    bool required = true;
};

// MainThread and TaskPool handlers answer by returning; a Deferred handler runs on the main thread, starts its
// work and answers later through the reply it is given (once, from any thread), holding no thread meanwhile.
enum class Execution { MainThread, TaskPool, Deferred };

class CommandRequest {
public:
    CommandRequest(Caller caller, QJsonObject args) : m_caller(std::move(caller)), m_args(std::move(args)) {}

    const Caller &caller() const { return m_caller; }
    const QJsonObject &args() const { return m_args; }
    bool has(const QString &key) const;
    // A progress channel argument as a function that sends on it.
    std::function<void(const QJsonValue &)> channel(const QString &key) const;

private:
    Caller m_caller;
    QJsonObject m_args;
};

using CommandHandler = std::function<CommandOutcome(const CommandRequest &)>;
using CommandReply = std::function<void(const CommandOutcome &)>;
using DeferredHandler = std::function<void(const CommandRequest &, CommandReply)>;

struct CommandDef {
    QString name;
    QList<ArgDef> args;
    Execution execution = Execution::MainThread;
    CommandHandler handler;
    DeferredHandler deferred; // for Execution::Deferred
};

// The host's named commands. Every call is checked before anything runs: the caller must be a
// page of the private origin, the name must be in the table, and every declared argument must be
// present (unless optional) with its JSON type.
class CommandTable {
public:
    using Reply = CommandReply;

    explicit CommandTable(QThreadPool *pool = nullptr);

    void add(CommandDef def);
    bool contains(const QString &name) const { return m_commands.contains(name); }
    QStringList names() const;

    // Runs the command and answers through `reply`: at once for main-thread commands, later (on the
    // thread of `replyContext`) for task-pool ones; an answer whose context is gone is dropped.
    void dispatch(const QString &name, const QJsonValue &args, const Caller &caller, QObject *replyContext,
                  Reply reply) const;

    // The argument error for `args` against `def`, or an empty text when they fit.
    static QString checkArguments(const CommandDef &def, const QJsonValue &args);

private:
    QHash<QString, CommandDef> m_commands;
    QThreadPool *m_pool;
};

// Channel arguments travel as {"__ovixChannel": <id>}.
inline constexpr char kChannelKey[] = "__ovixChannel";

} // namespace ovix
