/*
 * Tests CommandTable dispatch. Arguments are checked against each command's declared types before
 * its handler runs. Unknown names and foreign origins fail without running anything. Task-pool
 * commands run off the main thread and answer on it. Answers to a destroyed context are dropped,
 * and channel arguments reach the caller's sender. Probe records how often, and with what
 * arguments, the probe handler ran. dispatchNow turns the callback answer into a return value.
 */
#include "commands/command_table.h"
#include "fake_window_shell.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

using namespace ovix;

namespace {

const Caller kAppCaller{"main", QUrl("ovix://app/index.html"), {}};

struct Probe {
    int runs = 0;
    QJsonObject lastArgs;
};

// probe declares one argument of each type. flag and count are required, and those marked false
// are optional.
CommandTable probeTable(Probe &probe)
{
    CommandTable table;
    table.add({"probe",
               {{"flag", ArgType::Boolean},
                {"count", ArgType::Number},
                {"name", ArgType::String, false},
                {"options", ArgType::Object, false},
                {"items", ArgType::Array, false},
                {"badge", ArgType::NumberOrNull, false},
                {"onEvent", ArgType::Channel, false}},
               Execution::MainThread, [&probe](const CommandRequest &request) {
                   ++probe.runs;
                   probe.lastArgs = request.args();
                   return CommandOutcome::success(QJsonObject{{"ran", true}});
               }});
    return table;
}

// probe is a main-thread command and the context is null, so the callback runs inline and fills
// answer before it is returned.
CommandOutcome dispatchNow(const CommandTable &table, const QString &name, const QJsonValue &args,
                           const Caller &caller = kAppCaller)
{
    CommandOutcome answer = CommandOutcome::failure("no answer");
    table.dispatch(name, args, caller, nullptr, [&](const CommandOutcome &outcome) { answer = outcome; });
    return answer;
}

QJsonObject validArgs()
{
    return {{"flag", true}, {"count", 3}};
}

} // namespace

struct ArgumentCase {
    const char *what;
    QJsonValue args;
    const char *errorPart; // empty: the call runs
};

class CommandArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(CommandArguments, AreCheckedBeforeTheHandlerRuns)
{
    Probe probe;
    const CommandTable table = probeTable(probe);
    const ArgumentCase &c = GetParam();
    const CommandOutcome outcome = dispatchNow(table, "probe", c.args);
    // An empty errorPart marks a call that must run exactly once. Otherwise the error must start
    // with 参数错误： and contain the case's fragment, and the handler must not have run.
    if (QString(c.errorPart).isEmpty()) {
        EXPECT_TRUE(outcome.ok) << c.what << ": " << outcome.error.toStdString();
        EXPECT_EQ(probe.runs, 1);
    } else {
        EXPECT_FALSE(outcome.ok) << c.what;
        EXPECT_TRUE(outcome.error.startsWith("参数错误：")) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.error.contains(c.errorPart)) << outcome.error.toStdString();
        EXPECT_EQ(probe.runs, 0) << "the handler ran for: " << c.what;
    }
}

// Starts from the two required arguments. QJsonValue::Undefined removes the key, and any other
// value replaces it.
static QJsonObject with(const QString &key, const QJsonValue &value)
{
    QJsonObject args = validArgs();
    if (value.isUndefined())
        args.remove(key);
    else
        args.insert(key, value);
    return args;
}

// Null counts as missing for a required argument but is accepted for an optional one. Numbers are
// not coerced to booleans, and strings are not coerced to numbers. A channel must be an object
// carrying __ovixChannel. A null argument list reports the first required argument as missing.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandArguments,
    ::testing::Values(
        ArgumentCase{"all required present", validArgs(), ""},
        ArgumentCase{"optional ones of the right type",
                     QJsonObject{{"flag", false}, {"count", 0}, {"name", "x"}, {"options", QJsonObject{}},
                                 {"items", QJsonArray{1}}, {"badge", QJsonValue::Null},
                                 {"onEvent", QJsonObject{{"__ovixChannel", 4}}}},
                     ""},
        ArgumentCase{"optional given as null", with("name", QJsonValue::Null), ""},
        ArgumentCase{"missing boolean", with("flag", QJsonValue::Undefined), "缺少参数 flag"},
        ArgumentCase{"null for a required boolean", with("flag", QJsonValue::Null), "缺少参数 flag"},
        ArgumentCase{"string for a boolean", with("flag", "true"), "flag 应为布尔值"},
        ArgumentCase{"number for a boolean", with("flag", 1), "flag 应为布尔值"},
        ArgumentCase{"string for a number", with("count", "3"), "count 应为数字"},
        ArgumentCase{"number for a string", with("name", 5), "name 应为字符串"},
        ArgumentCase{"array for an object", with("options", QJsonArray{}), "options 应为对象"},
        ArgumentCase{"object for an array", with("items", QJsonObject{}), "items 应为数组"},
        ArgumentCase{"string for number-or-null", with("badge", "2"), "badge 应为数字或 null"},
        ArgumentCase{"plain object for a channel", with("onEvent", QJsonObject{{"id", 1}}), "onEvent 应为进度通道"},
        ArgumentCase{"arguments not an object", QJsonArray{true, 3}, "必须是一个对象"},
        ArgumentCase{"no arguments at all", QJsonValue::Null, "缺少参数 flag"}),
    [](const auto &info) { return ovix::testing::caseName(info.index, info.param.what); });

TEST(CommandTable, UnknownNameFailsWithoutRunningAnything)
{
    Probe probe;
    const CommandTable table = probeTable(probe);
    // A misspelt name fails with that name quoted back in the error.
    const CommandOutcome outcome = dispatchNow(table, "prbe", validArgs());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "未知命令：prbe");
    EXPECT_EQ(probe.runs, 0);
}

TEST(CommandTable, CallsFromOtherOriginsAreRefusedBeforeLookUp)
{
    Probe probe;
    const CommandTable table = probeTable(probe);
    for (const char *url : {"http://127.0.0.1:8080/", "https://app/", "ovix://other/index.html",
                            "ovix://app:81/", "file:///index.html", "about:blank", ""}) {
        const CommandOutcome outcome = dispatchNow(table, "probe", validArgs(), {"main", QUrl(url), {}});
        EXPECT_FALSE(outcome.ok) << url;
        EXPECT_TRUE(outcome.error.startsWith("拒绝调用")) << url << ": " << outcome.error.toStdString();
    }
    EXPECT_EQ(probe.runs, 0);
    // A different path and query on the app origin are still accepted.
    EXPECT_TRUE(dispatchNow(table, "probe", validArgs(), {"main", QUrl("ovix://app/login?x=1"), {}}).ok);
}

TEST(CommandTable, TaskPoolCommandsRunOffTheMainThreadAndAnswerOnIt)
{
    CommandTable table;
    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};
    // Each call counts how many calls are in flight, so an overlap shows that the pool runs them
    // together.
    table.add({"slow", {{"n", ArgType::Number}}, Execution::TaskPool, [&](const CommandRequest &request) {
                   EXPECT_NE(QThread::currentThread(), qApp->thread());
                   const int now = ++inFlight;
                   maxInFlight = std::max(maxInFlight.load(), now);
                   QThread::msleep(100);
                   --inFlight;
                   return CommandOutcome::success(request.args().value("n").toInt() * 2);
               }});
    QObject context;
    QList<int> answers;
    for (int n = 1; n <= 2; ++n) {
        table.dispatch("slow", QJsonObject{{"n", n}}, kAppCaller, &context, [&](const CommandOutcome &outcome) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            answers << outcome.value.toInt();
        });
    }
    // Right after dispatch no answer has arrived, because task-pool commands reply through the
    // event loop.
    EXPECT_TRUE(answers.isEmpty()) << "task-pool commands must not answer inline";
    QElapsedTimer timer;
    timer.start();
    // Waits at most 5 s for both answers, processing events in 10 ms slices.
    while (answers.size() < 2 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The answers may arrive in either order, so they are sorted. n = 1 and n = 2 doubled give 2
    // and 4.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (QList<int>{2, 4}));
    // With only one pool thread the calls cannot overlap, so the overlap check is skipped.
    if (QThreadPool::globalInstance()->maxThreadCount() > 1)
        EXPECT_EQ(maxInFlight.load(), 2) << "several calls may be in flight";
}

TEST(CommandTable, AnswersOfAGoneCallerAreDropped)
{
    CommandTable table;
    table.add({"later", {}, Execution::TaskPool, [](const CommandRequest &) { return CommandOutcome::success(); }});
    bool answered = false;
    {
        // The context is destroyed at the end of this block, before the event loop can deliver the
        // answer.
        QObject context;
        table.dispatch("later", {}, kAppCaller, &context, [&](const CommandOutcome &) { answered = true; });
    }
    // Waiting for the pool and then processing events gives any queued answer its chance to
    // arrive, so "not answered" is a real result.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

TEST(CommandTable, ProgressChannelArgumentSendsToTheCallersChannel)
{
    CommandTable table;
    table.add({"progress", {{"onEvent", ArgType::Channel}}, Execution::MainThread, [](const CommandRequest &request) {
                   // channel("onEvent") gives a sender bound to the id found under __ovixChannel
                   // in the argument.
                   auto send = request.channel("onEvent");
                   send(QJsonObject{{"percent", 50}});
                   send(QJsonObject{{"percent", 100}});
                   return CommandOutcome::success();
               }});
    QList<std::pair<int, QJsonValue>> sent;
    Caller caller = kAppCaller;
    caller.sendToChannel = [&](int id, const QJsonValue &message) { sent.append({id, message}); };
    // The id 7 comes from the argument object and is passed to the caller's sendToChannel with
    // each of the two messages, in order.
    table.dispatch("progress", QJsonObject{{"onEvent", QJsonObject{{"__ovixChannel", 7}}}}, caller, nullptr,
                   [](const CommandOutcome &) {});
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].first, 7);
    EXPECT_EQ(sent[1].second.toObject().value("percent").toInt(), 100);
}

// Lets gtest print a failing parameter by its description.
void PrintTo(const ArgumentCase &c, std::ostream *out) { *out << c.what; }
