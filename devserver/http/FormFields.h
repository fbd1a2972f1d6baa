#pragma once
// Fields of a query string or of an application/x-www-form-urlencoded body, decoded the way pages
// encode them: "+" is a space, a percent escape is a byte, and the bytes are UTF-8. Every query and
// form the server reads goes through here, so "Lin Xiao" never arrives as "Lin+Xiao".
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace ovix {

class FormFields {
public:
    FormFields() = default;
    static FormFields parse(const QByteArray &encoded);

    bool has(const QString &key) const;
    QString value(const QString &key) const;   // the first value; empty when absent
    const QList<QPair<QString, QString>> &items() const { return m_items; }

private:
    QList<QPair<QString, QString>> m_items;
};

} // namespace ovix
