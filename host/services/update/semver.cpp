/*
 * Parses Semantic Versioning strings with one regular expression, converting the three numeric
 * parts to 64-bit integers and splitting pre-release and build into identifier lists. Two versions
 * are ordered by the numbers, then the pre-release identifiers, then the build identifiers.
 * Identifiers of digits alone compare as numbers, by length and then text, and rank below
 * alphanumeric ones.
 */
#include "services/update/semver.h"

#include <QRegularExpression>

namespace ovix {

namespace {

bool isNumeric(const QString &id)
{
    return !id.isEmpty() && std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c >= '0' && c <= '9'; });
}

// Numeric identifiers rank below alphanumeric ones and compare as numbers; the rest compare as ASCII.
int compareIdentifier(const QString &a, const QString &b)
{
    const bool na = isNumeric(a), nb = isNumeric(b);
    if (na && nb) {
        if (a.size() != b.size()) // no leading zeros, so the longer is the larger
            return a.size() < b.size() ? -1 : 1;
        // Digit strings of the same length order correctly as text, e.g. "12" below "19".
        return QString::compare(a, b);
    }
    if (na != nb)
        return na ? -1 : 1;
    return QString::compare(a, b);
}

int compareIdentifiers(const QStringList &a, const QStringList &b)
{
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (const int c = compareIdentifier(a[i], b[i]))
            return c;
    }
    // A shared prefix ranks the shorter list lower: alpha.1 is below alpha.1.2.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int sign(quint64 a, quint64 b)
{
    return a == b ? 0 : (a < b ? -1 : 1);
}

} // namespace

std::optional<SemVer> SemVer::parse(const QString &text, QString *error)
{
    // The grammar of semver.org: numeric parts without leading zeros, dot-separated identifiers of
    // [0-9A-Za-z-], numeric pre-release identifiers without leading zeros.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*))"
        R"((?:-((?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*)(?:\.(?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*))*))?)"
        R"((?:\+([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?$)"));
    // Writes the reason only when the caller passed somewhere to put it.
    const auto fail = [&](const QString &why) -> std::optional<SemVer> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return fail(QStringLiteral("“%1”不是 主版本.次版本.修订号[-预发布][+构建] 形式的语义化版本").arg(text));

    SemVer version;
    bool ok[3] = {};
    version.major = match.captured(1).toULongLong(&ok[0]);
    version.minor = match.captured(2).toULongLong(&ok[1]);
    version.patch = match.captured(3).toULongLong(&ok[2]);
    // The pattern accepts digit runs of any length; toULongLong fails past 18446744073709551615,
    // and that is reported on its own.
    if (!ok[0] || !ok[1] || !ok[2])
        return fail(QStringLiteral("“%1”的数字部分超出范围").arg(text));
    // An absent group leaves the list empty, which compare treats as a release version.
    if (match.hasCaptured(4) && !match.captured(4).isEmpty())
        version.preRelease = match.captured(4).split('.');
    if (match.hasCaptured(5) && !match.captured(5).isEmpty())
        version.build = match.captured(5).split('.');
    return version;
}

int compare(const SemVer &a, const SemVer &b)
{
    if (const int c = sign(a.major, b.major))
        return c;
    if (const int c = sign(a.minor, b.minor))
        return c;
    if (const int c = sign(a.patch, b.patch))
        return c;
    // A version without pre-release outranks one with it: 1.0.0 is above 1.0.0-rc.1.
    if (a.preRelease.isEmpty() != b.preRelease.isEmpty())
        return a.preRelease.isEmpty() ? 1 : -1;
    if (const int c = compareIdentifiers(a.preRelease, b.preRelease))
        return c;
    return compareIdentifiers(a.build, b.build);
}

} // namespace ovix
