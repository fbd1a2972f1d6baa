/*
 * Splits urlencoded text on '&' and '=' into ordered, decoded key-value pairs. Duplicates are
 * kept, and has and value scan linearly, so the first match wins.
 */
#include "http/FormFields.h"

#include <QUrl>

namespace ovix {

namespace {

QString decode(QByteArray part)
{
    // '+' becomes a space before percent decoding, so "%2B" still yields a literal plus.
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

} // namespace

FormFields FormFields::parse(const QByteArray &encoded)
{
    FormFields fields;
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            fields.m_items.append({decode(pair), QString()});
        else
            fields.m_items.append({decode(pair.left(equals)), decode(pair.mid(equals + 1))});
    }
    return fields;
}

bool FormFields::has(const QString &key) const
{
    for (const auto &item : m_items)
        if (item.first == key)
            return true;
    return false;
}

QString FormFields::value(const QString &key) const
{
    for (const auto &item : m_items)
        if (item.first == key)
            return item.second;
    return {};
}

} // namespace ovix
