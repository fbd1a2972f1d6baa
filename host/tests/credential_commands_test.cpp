/*
 * Tests the login-credential commands (save, load, clear) against an in-memory keyring. Each test
 * builds a CredentialCommands host that registers the commands on a fresh CommandTable over a
 * shared fake store. It then dispatches by name and spins the global thread pool and the event
 * loop until the answer arrives. The fake store counts every call and can be told to fail, so
 * tests can check what lands in the single stored entry and that bad arguments never reach the
 * store.
 */
#include "commands/command_table.h"
#include "commands/credential_commands.h"
#include "platform/credential_store.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace ovix;

namespace {

// A well-formed phone of eleven ASCII digits, which the length cases in the refusal table below
// measure against.
const QString kPhone = QStringLiteral("13800000001");
// A well-formed digest of 32 lowercase hex characters; an uppercase copy, a copy of 31 or 33
// characters and a copy with a non-hex letter are each refused below.
const QString kDigest = QStringLiteral("0123456789abcdef0123456789abcdef");

// The keyring entry in memory, answering at once; `failWith` makes every call fail with that text.
class FakeCredentialStore : public CredentialStore {
public:
    // An empty optional means nothing is stored; tests set it directly to plant raw bytes,
    // including text that is not JSON.
    std::optional<QByteArray> entry;
    QString failWith;
    // Counts write, read and remove alike, including failing ones, so zero proves a command never
    // touched the store.
    int calls = 0;

    void write(const QByteArray &data, Done done) override
    {
        ++calls;
        // On failure the entry is left as it was and done receives the failure text; on success
        // done receives an empty string.
        if (failWith.isEmpty())
            entry = data;
        done(failWith);
    }
    void read(ReadDone done) override
    {
        ++calls;
        // A successful read hands back an empty error and whatever is stored, possibly nullopt; a
        // failing read never returns the entry.
        done(failWith.isEmpty() ? ReadResult{{}, entry} : ReadResult{failWith, std::nullopt});
    }
    void remove(Done done) override
    {
        ++calls;
        if (failWith.isEmpty())
            entry.reset();
        done(failWith);
    }
};

struct CredentialCommands {
    // Held by shared_ptr so the command table can keep the store alive beside the host, while the
    // test still reaches it through this member.
    std::shared_ptr<FakeCredentialStore> store = std::make_shared<FakeCredentialStore>();
    CommandTable table;

    // Registering in the constructor gives every host its own table and store, so cases run in a
    // loop do not share state.
    CredentialCommands() { addCredentialCommands(table, store); }

    // Dispatches like a page of the app and waits for the answer from the task pool.
    CommandOutcome call(const QString &name, const QJsonObject &args = {})
    {
        // Stays empty until the callback fires; the loop below uses that to know the answer came.
        std::optional<CommandOutcome> answer;
        // Passed as the dispatch context; it lives until call returns, which is after the loop has
        // received the answer.
        QObject context;
        table.dispatch(name, args, {"login", QUrl("ovix://app/"), {}}, &context,
                       [&](const CommandOutcome &outcome) { answer = outcome; });
        // The command runs on the global pool and answers through the event loop, so each turn
        // waits for pool tasks and then delivers queued events, repeating until the callback has
        // run.
        while (!answer) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
        return *answer;
    }
};

// Builds the argument object that the save command takes, which is also the exact JSON the stored
// entry must equal.
QJsonObject pair(const QString &phone, const QString &digest)
{
    return {{"phone", phone}, {"digest", digest}};
}

} // namespace

TEST(CredentialCommands, SaveLoadAndClearRoundTripThroughOneJsonEntry)
{
    CredentialCommands host;
    // Before anything is saved, load answers JSON null rather than an error.
    EXPECT_EQ(host.call("load_login_credentials").value, QJsonValue(QJsonValue::Null));

    const CommandOutcome saved = host.call("save_login_credentials", pair(kPhone, kDigest));
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(saved.value, QJsonValue(QJsonValue::Null));
    ASSERT_TRUE(host.store->entry);
    // The stored bytes parse to the same two-field object that was passed in, with no extra
    // fields.
    EXPECT_EQ(QJsonDocument::fromJson(*host.store->entry).object(), pair(kPhone, kDigest));

    const QString otherDigest = QStringLiteral("ffffffffffffffffffffffffffffffff");
    // A second save replaces the first entry, so load then returns only the second pair.
    ASSERT_TRUE(host.call("save_login_credentials", pair("13900000002", otherDigest)).ok);
    EXPECT_EQ(host.call("load_login_credentials").value, QJsonValue(pair("13900000002", otherDigest)));

    EXPECT_TRUE(host.call("clear_login_credentials").ok);
    EXPECT_FALSE(host.store->entry);
    EXPECT_EQ(host.call("load_login_credentials").value, QJsonValue(QJsonValue::Null));
    // Removing from an empty store still reports success.
    EXPECT_TRUE(host.call("clear_login_credentials").ok) << "clearing nothing is not an error";
}

TEST(CredentialCommands, RefusesBadArgumentsBeforeTouchingTheKeyring)
{
    // Each case names the argument that the error text must blame.
    const struct {
        QJsonObject args;
        const char *field;
    } cases[] = {
        {{{"digest", kDigest}}, "phone"},
        {{{"phone", kPhone}}, "digest"},
        {{{"phone", 13800000001.0}, {"digest", kDigest}}, "phone"},
        {pair("1380000000", kDigest), "phone"},
        {pair("138000000012", kDigest), "phone"},
        {pair("1380000000a", kDigest), "phone"},
        {pair(" 13800000001", kDigest), "phone"},
        {pair("１３８００００００００１", kDigest), "phone"}, // full-width digits
        {pair(kPhone, kDigest.toUpper()), "digest"},
        {pair(kPhone, kDigest.left(31)), "digest"},
        {pair(kPhone, kDigest + "0"), "digest"},
        {pair(kPhone, QString(kDigest).replace(0, 1, "g")), "digest"},
        {pair(kPhone, "ovix1234"), "digest"},
    };
    // A new host per case resets the call counter to zero.
    for (const auto &c : cases) {
        CredentialCommands host;
        const CommandOutcome outcome = host.call("save_login_credentials", c.args);
        const std::string shown = QJsonDocument(c.args).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_FALSE(outcome.ok) << shown;
        // Every refusal starts with the fixed argument-error prefix and names the offending field.
        EXPECT_TRUE(outcome.error.startsWith("参数错误：") && outcome.error.contains(c.field))
            << shown << " -> " << outcome.error.toStdString();
        // Checks that the valid digest text is not echoed back in the error, for the cases where
        // it was passed.
        EXPECT_FALSE(outcome.error.contains(kDigest)) << "the digest must not appear in an error";
        EXPECT_EQ(host.store->calls, 0) << shown;
    }
}

TEST(CredentialCommands, KeyringFailuresComeBackAsOneTextWithAFixedPrefix)
{
    const struct {
        const char *command;
        QJsonObject args;
        const char *prefix;
    } cases[] = {
        {"save_login_credentials", pair(kPhone, kDigest), "保存登录信息失败："},
        {"load_login_credentials", {}, "读取登录信息失败："},
        {"clear_login_credentials", {}, "清除登录信息失败："},
    };
    for (const auto &c : cases) {
        CredentialCommands host;
        // The entry is planted so that a failing read cannot be confused with an empty keyring.
        host.store->entry = QJsonDocument(pair(kPhone, kDigest)).toJson();
        host.store->failWith = QStringLiteral("No such interface org.freedesktop.secrets");
        const CommandOutcome outcome = host.call(c.command, c.args);
        EXPECT_FALSE(outcome.ok) << c.command;
        // The error is exactly the per-command prefix followed by the store's own text, unchanged.
        EXPECT_EQ(outcome.error, QString::fromUtf8(c.prefix) + host.store->failWith);
    }
}

TEST(CredentialCommands, AnEntryWithoutAValidPairLoadsAsNothingRemembered)
{
    // Unparseable text, a JSON array, a missing digest, a malformed digest and a phone that is not
    // digits each load as null with ok set, not as an error.
    const QByteArray entries[] = {
        "not json",
        "[]",
        QJsonDocument(QJsonObject{{"phone", kPhone}}).toJson(),
        QJsonDocument(pair(kPhone, "ovix1234")).toJson(),
        QJsonDocument(pair("alice", kDigest)).toJson(),
    };
    for (const QByteArray &entry : entries) {
        CredentialCommands host;
        host.store->entry = entry;
        const CommandOutcome outcome = host.call("load_login_credentials");
        EXPECT_TRUE(outcome.ok) << entry.toStdString();
        EXPECT_EQ(outcome.value, QJsonValue(QJsonValue::Null)) << entry.toStdString();
    }
}
