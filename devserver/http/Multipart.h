#pragma once
// Reader of multipart/form-data bodies (the object store's upload form). Qt offers a multipart
// writer only, so this small reader is ours.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace ovix {

struct FormPart {
    QString name;
    QString fileName;      // empty for plain fields
    QByteArray contentType;
    QByteArray data;
};

// Nothing when the content type has no boundary or the body is not well-formed.
std::optional<QList<FormPart>> parseMultipart(const QByteArray &contentType, const QByteArray &body);

} // namespace ovix
