#include "bridge/bridge_script.h"

#include "bridge/json_text.h"

#include <QFile>

namespace ovix {

namespace {

QString readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing resource %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

// JSON is valid JavaScript except for U+2028/U+2029 in older engines, and "</script>" never
// matters here (the text is not inside HTML); escape the line separators anyway.
QString asScriptLiteral(const QJsonValue &value)
{
    QString text = toJsonText(value);
    text.replace(QChar(0x2028), QLatin1String("\\u2028")).replace(QChar(0x2029), QLatin1String("\\u2029"));
    return text;
}

} // namespace

QString bridgeScriptSource(const QString &label, const QJsonObject &siteConfig)
{
    static const QString bridge = readResource(QStringLiteral(":/bridge/bridge.js"));
    static const QString webChannel = readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source = bridge;
    // Values last, so nothing inside them is taken for a placeholder.
    source.replace(QLatin1String("/*OVIX_QWEBCHANNEL*/"), webChannel);
    source.replace(QLatin1String("/*OVIX_LABEL*/null"), asScriptLiteral(label));
    source.replace(QLatin1String("/*OVIX_CONFIG*/null"),
                   siteConfig.isEmpty() ? QStringLiteral("null") : asScriptLiteral(siteConfig));
    return source;
}

} // namespace ovix
