/*
 * Turns an update manifest's JSON body into an UpdateCheckResult, or into an error text for the
 * page. parseUpdateManifest first strips leading 'v's from the version and parses it and the own
 * version as SemVer. It then takes the top-level installer and lets the first usable platform
 * entry replace it, cuts the notes and picks the publication date. installerAt checks each
 * installer's checksum and size separately, so a bad value reads as absent instead of rejecting
 * the whole manifest.
 */
#include "services/update/update_manifest.h"

#include "services/update/semver.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

namespace ovix {

namespace {

// Only a JSON string counts: a number, null or missing key gives nullopt, not its text.
std::optional<QString> stringAt(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The installer announced by one manifest object: its "url" with the "sha256" and "size" beside it. A checksum
// that is not 64 hex digits or a size that is not a whole non-negative number counts as absent.
std::optional<AnnouncedInstaller> installerAt(const QJsonObject &object)
{
    const auto url = stringAt(object, "url");
    if (!url)
        return std::nullopt;
    // The checksum starts empty and the size unset; each is filled below only when it is well
    // formed.
    AnnouncedInstaller installer{*url, {}, std::nullopt};
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (const auto sha = stringAt(object, "sha256"); sha && hex.match(*sha).hasMatch())
        installer.sha256 = sha->toLower().toLatin1();
    const QJsonValue size = object.value(QLatin1String("size"));
    // A size is taken only when it is non-negative and survives a round trip through qint64. For
    // example, 1024 is kept, while 1024.5 and -1 leave the size unset.
    if (size.isDouble() && size.toDouble() >= 0 && size.toDouble() == double(qint64(size.toDouble())))
        installer.size = quint64(size.toDouble());
    return installer;
}

// Strips every leading lower-case 'v': "v1.2.0" and "vv1.2.0" both give "1.2.0", but "V1.2.0" is
// kept as is.
QString withoutLeadingV(QString text)
{
    qsizetype n = 0;
    while (n < text.size() && text.at(n) == QLatin1Char('v'))
        ++n;
    return text.mid(n);
}

} // namespace

QJsonObject UpdateCheckResult::toJsonObject() const
{
    return {{"current_version", currentVersion},
            {"latest_version", latestVersion},
            {"available", available},
            {"notes", notes},
            {"url", installer ? QJsonValue(installer->url) : QJsonValue(QJsonValue::Null)},
            // Null when the installer cannot be checked: the page then offers no download of it.
            {"sha256", installer && !installer->sha256.isEmpty() ? QJsonValue(QString::fromLatin1(installer->sha256))
                                                                 : QJsonValue(QJsonValue::Null)},
            {"published_at", publishedAt ? QJsonValue(*publishedAt) : QJsonValue(QJsonValue::Null)}};
}

ManifestOutcome parseUpdateManifest(const QByteArray &body, const QString &ownVersion, const QStringList &platformKeys)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {std::nullopt, QStringLiteral("更新清单格式错误：") + parseError.errorString()};

    const QJsonObject manifest = document.object(); // an array or scalar has no "version"
    const auto version = stringAt(manifest, "version");
    if (!document.isObject() || !version)
        return {std::nullopt, QStringLiteral("更新清单缺少 version 字段")};

    UpdateCheckResult result;
    result.currentVersion = ownVersion;
    result.latestVersion = withoutLeadingV(*version);
    QString why;
    const auto latest = SemVer::parse(result.latestVersion, &why);
    if (!latest)
        return {std::nullopt, QStringLiteral("版本号格式错误：") + why};
    // The own version gets no 'v' stripping, unlike the manifest's, so "v1.0.0" here fails to
    // parse.
    const auto own = SemVer::parse(ownVersion, &why);
    if (!own)
        return {std::nullopt, QStringLiteral("当前版本号格式错误：") + why};

    // The top-level installer is only the fallback. Platform keys are tried in order, and the
    // first entry that is an object with a string url replaces it, even when that entry carries no
    // checksum.
    result.installer = installerAt(manifest);
    const QJsonValue platforms = manifest.value(QLatin1String("platforms"));
    if (platforms.isObject()) {
        for (const QString &key : platformKeys) {
            const QJsonValue entry = platforms.toObject().value(key);
            if (const auto installer = entry.isObject() ? installerAt(entry.toObject()) : std::nullopt) {
                result.installer = installer;
                break;
            }
        }
    }

    result.notes = stringAt(manifest, "notes").value_or(QString());
    if (result.notes.size() > kNotesLengthLimit) {
        // The cut is made in UTF-16 units, one unit earlier when the last kept unit would be a
        // high surrogate, so no half pair is left. With the limit 8000 and a high surrogate at
        // index 7999, 7999 units are kept before the "…".
        const qsizetype cut = result.notes.at(kNotesLengthLimit - 1).isHighSurrogate() ? kNotesLengthLimit - 1
                                                                                        : kNotesLengthLimit;
        result.notes = result.notes.left(cut) + QStringLiteral("…");
    }
    // "pub_date" wins whenever the key exists. If its value is not a string, publishedAt becomes
    // nullopt and "published_at" is not consulted.
    if (manifest.contains(QLatin1String("pub_date")))
        result.publishedAt = stringAt(manifest, "pub_date");
    else
        result.publishedAt = stringAt(manifest, "published_at");
    // Available only when the latest version is strictly newer; an equal or older version gives
    // false.
    result.available = compare(*latest, *own) > 0;
    return {result, {}};
}

} // namespace ovix
