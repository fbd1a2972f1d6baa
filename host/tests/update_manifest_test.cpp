/*
 * Checks the update helpers by their outputs: version parsing and precedence, platform keys,
 * manifest parsing into either a result or an error text, and download progress. Most manifest
 * cases go through `read`, which fixes the running version at 3.2.0. Results are checked both as
 * fields and through toJsonObject, where a missing url or checksum shows as null.
 */
#include "services/update/download_progress.h"
#include "services/update/platform_keys.h"
#include "services/update/semver.h"
#include "services/update/update_manifest.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <limits>

using namespace ovix;

namespace {

// Both parse results are dereferenced without a check, so callers pass only versions that parse.
int cmp(const char *a, const char *b)
{
    return compare(*SemVer::parse(QString::fromLatin1(a)), *SemVer::parse(QString::fromLatin1(b)));
}

// Defaults to the one key a Linux x86_64 build looks up.
ManifestOutcome read(const char *json, const QStringList &keys = {"linux-x86_64"})
{
    return parseUpdateManifest(QByteArray(json), QStringLiteral("3.2.0"), keys);
}

} // namespace

// Adjacent pairs are compared both ways, so the list must stay ascending. It covers pre-releases
// below their release, numeric identifiers compared as numbers (beta.2 below beta.11, 1.2.0 below
// 1.10.0) and a numeric identifier below an alphanumeric one.
TEST(SemVer, OrdersByPrecedence)
{
    // Each is below the next.
    const char *ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                             "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.2.0", "1.10.0", "2.0.0"};
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_LT(cmp(ordered[i], ordered[i + 1]), 0) << ordered[i] << " < " << ordered[i + 1];
        EXPECT_GT(cmp(ordered[i + 1], ordered[i]), 0);
    }
    EXPECT_EQ(cmp("3.2.0", "3.2.0"), 0);
    EXPECT_NE(cmp("3.2.0+a", "3.2.0+b"), 0); // build metadata breaks the tie
}

TEST(SemVer, RefusesWhatIsNotAFullVersion)
{
    // Covers missing components, empty input, leading zeros, an empty pre-release or build part,
    // letters, leading space and a component too large to hold. Each must also give a reason.
    for (const char *bad : {"3.2", "3", "", "03.2.0", "3.2.0-", "3.2.0-01", "3.2.0+", "a.b.c", " 3.2.0", "99999999999999999999.0.0"}) {
        QString why;
        EXPECT_FALSE(SemVer::parse(QString::fromLatin1(bad), &why)) << bad;
        EXPECT_FALSE(why.isEmpty());
    }
    const auto v = SemVer::parse("3.3.0-beta.1+exp.sha");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->preRelease, QStringList({"beta", "1"}));
    EXPECT_EQ(v->build, QStringList({"exp", "sha"}));
}

// Keys come in lookup order, the system key before any alias, and only macOS gets an alias here.
// buildPlatformKeys is checked only where the build target is known.
TEST(PlatformKeys, SystemThenAlias)
{
    EXPECT_EQ(platformKeys("macos", "x86_64"), QStringList({"macos-x86_64", "darwin-x86_64"}));
    EXPECT_EQ(platformKeys("windows", "aarch64"), QStringList({"windows-aarch64"}));
    EXPECT_EQ(platformKeys("linux", "x86_64"), QStringList({"linux-x86_64"}));
#if defined(Q_OS_LINUX) && defined(Q_PROCESSOR_X86_64)
    EXPECT_EQ(buildPlatformKeys(), QStringList({"linux-x86_64"}));
#endif
}

// A leading v, even doubled, is stripped. Only a version above 3.2.0 is available, and an equal or
// older one still parses into a result.
TEST(UpdateManifest, AvailabilityFollowsTheVersion)
{
    const struct {
        const char *json;
        bool available;
        const char *latest;
    } cases[] = {
        {R"({"version":"v3.2.1"})", true, "3.2.1"},
        {R"({"version":"vv3.2.1"})", true, "3.2.1"},
        {R"({"version":"3.2.0"})", false, "3.2.0"},
        {R"({"version":"3.1.9"})", false, "3.1.9"},
        {R"({"version":"3.3.0-beta.1"})", true, "3.3.0-beta.1"},
    };
    for (const auto &c : cases) {
        const auto outcome = read(c.json);
        ASSERT_TRUE(outcome.result) << c.json << outcome.error.toStdString();
        EXPECT_EQ(outcome.result->available, c.available) << c.json;
        EXPECT_EQ(outcome.result->latestVersion, QString::fromLatin1(c.latest));
        EXPECT_EQ(outcome.result->currentVersion, "3.2.0");
    }
    EXPECT_LT(cmp("3.3.0-beta.1", "3.3.0"), 0);
}

// Each case must give no result and an error with the given prefix: a malformed version, a version
// key that is absent or not a string, or unparsable JSON including empty input.
TEST(UpdateManifest, FailuresNameWhatIsWrong)
{
    const struct {
        const char *json;
        const char *prefix;
    } cases[] = {
        {R"({"version":"3.2"})", "版本号格式错误："},
        {R"([1,2])", "更新清单缺少 version 字段"},
        {R"({"url":"https://a"})", "更新清单缺少 version 字段"},
        {R"({"version":320})", "更新清单缺少 version 字段"},
        {R"({"version":)", "更新清单格式错误："},
        {"", "更新清单格式错误："},
    };
    for (const auto &c : cases) {
        const auto outcome = read(c.json);
        EXPECT_FALSE(outcome.result) << c.json;
        EXPECT_TRUE(outcome.error.startsWith(QString::fromUtf8(c.prefix))) << c.json << " -> " << outcome.error.toStdString();
    }
    EXPECT_EQ(read(R"({"version":"3.2"})").error.size() > QStringLiteral("版本号格式错误：").size(), true);
    // The running version is parsed too, with its own prefix, and an empty key list is accepted.
    const auto own = parseUpdateManifest(R"({"version":"3.3.0"})", "3.2", {});
    EXPECT_TRUE(own.error.startsWith(QStringLiteral("当前版本号格式错误：")));
}

TEST(UpdateManifest, PlatformEntryChoosesTheInstallerAndItsChecksum)
{
    const QByteArray sha(64, 'a');
    const QByteArray json = R"({"version":"3.3.0","url":"https://h/default","sha256":")" + QByteArray(64, 'b') + R"(",
        "platforms":{"darwin-x86_64":{"url":"https://h/darwin"},"macos-x86_64":{"url":"https://h/macos","sha256":")"
                            + sha.toUpper() + R"(","size":42},"linux-x86_64":{"sha256":"x"}}})";
    // macOS keys try macos-x86_64 before darwin-x86_64, so the macos entry wins even though the
    // darwin one comes first in the JSON. Its upper-case checksum comes back lower-case.
    const auto mac = parseUpdateManifest(json, "3.2.0", platformKeys("macos", "x86_64"));
    ASSERT_TRUE(mac.result && mac.result->installer);
    EXPECT_EQ(mac.result->installer->url, "https://h/macos");
    EXPECT_EQ(mac.result->installer->sha256, sha);
    EXPECT_EQ(mac.result->installer->size, 42u);

    // An entry without a string "url" is skipped: the default (with its own checksum) stays.
    const auto onLinux = parseUpdateManifest(json, "3.2.0", {"linux-x86_64"});
    EXPECT_EQ(onLinux.result->installer->url, "https://h/default");
    EXPECT_EQ(onLinux.result->installer->sha256, QByteArray(64, 'b'));
    EXPECT_EQ(onLinux.result->toJsonObject().value("sha256").toString(), QString(64, QLatin1Char('b')));
    // The page learns that an installer without a checksum cannot be verified.
    const auto unverifiable = parseUpdateManifest(json, "3.2.0", platformKeys("darwin", "x86_64"));
    EXPECT_EQ(unverifiable.result->toJsonObject().value("url").toString(), "https://h/darwin");
    // The darwin entry has no sha256, and the default's checksum is not carried over to it.
    EXPECT_TRUE(unverifiable.result->toJsonObject().value("sha256").isNull());

    // A non-string url skips the entry, and with no top-level url there is no installer.
    const auto none = read(R"({"version":"3.3.0","platforms":{"linux-x86_64":{"url":5}}})");
    EXPECT_FALSE(none.result->installer);
    EXPECT_TRUE(none.result->toJsonObject().value("url").isNull());
}

// A present pub_date decides the date and gives null when it is null or a number. published_at
// counts only when pub_date is absent.
TEST(UpdateManifest, NotesAndDate)
{
    const struct {
        const char *json;
        const char *date; // nullptr: none
    } cases[] = {
        {R"({"version":"3.3.0","pub_date":"2026-01-02","published_at":"x"})", "2026-01-02"},
        {R"({"version":"3.3.0","published_at":"2026-03-04"})", "2026-03-04"},
        {R"({"version":"3.3.0","pub_date":null,"published_at":"2026-03-04"})", nullptr},
        {R"({"version":"3.3.0","pub_date":7})", nullptr},
    };
    for (const auto &c : cases) {
        const QJsonObject o = read(c.json).result->toJsonObject();
        if (c.date)
            EXPECT_EQ(o.value("published_at").toString(), QString::fromLatin1(c.date)) << c.json;
        else
            EXPECT_TRUE(o.value("published_at").isNull()) << c.json;
        EXPECT_EQ(o.value("notes").toString(), "");
    }
    EXPECT_EQ(read(R"({"version":"3.3.0","notes":"a\nb"})").result->notes, "a\nb");

    // Long notes reach the page cut, never inside a character made of two UTF-16 units.
    const QString cjk = QString(kNotesLengthLimit + 500, QChar(0x65B0));
    const QString cut = read(QJsonDocument(QJsonObject{{"version", "3.3.0"}, {"notes", cjk}}).toJson().constData()).result->notes;
    EXPECT_EQ(cut, cjk.left(kNotesLengthLimit) + QStringLiteral("…"));
    QString emoji = QStringLiteral("a");
    // The leading a shifts each surrogate pair by one, so with an even limit a cut at the limit
    // would end on a high surrogate. The loop grows the string past the limit so a cut is needed.
    while (emoji.size() <= kNotesLengthLimit)
        emoji += QStringLiteral("😀");
    const QString cutEmoji = read(QJsonDocument(QJsonObject{{"version", "3.3.0"}, {"notes", emoji}}).toJson().constData()).result->notes;
    EXPECT_FALSE(cutEmoji.at(cutEmoji.size() - 2).isHighSurrogate());
}

// A zero total gives 0, and counts past the total cap at 100.
TEST(DownloadProgress, PercentSaturatesAndThrottles)
{
    EXPECT_EQ(downloadPercent(5, 0), 0);
    EXPECT_EQ(downloadPercent(1, 3), 33);
    EXPECT_EQ(downloadPercent(9, 3), 100);
    constexpr quint64 max = std::numeric_limits<quint64>::max();
    EXPECT_LE(downloadPercent(max, max), 100); // the product saturates instead of wrapping

    using namespace std::chrono_literals;
    const auto t0 = ProgressThrottle::Clock::now();
    ProgressThrottle throttle(t0);
    // The first call emits at once. After that, the same percent is held back at 100 ms, and again
    // 90 ms after the last emission.
    EXPECT_TRUE(throttle.shouldEmit(0, t0));
    EXPECT_FALSE(throttle.shouldEmit(0, t0 + 100ms));
    EXPECT_TRUE(throttle.shouldEmit(1, t0 + 110ms)); // a new percent goes at once
    EXPECT_FALSE(throttle.shouldEmit(1, t0 + 200ms));
    EXPECT_TRUE(throttle.shouldEmit(1, t0 + 260ms)); // 150 ms since the last
}
