/*
 * Parses a multipart/form-data body into its named parts, or answers nothing when anything is off.
 * parseMultipart takes the boundary with boundaryOf, walks the body from delimiter to delimiter,
 * and hands each part's bytes to parsePart, which reads the name and file name through
 * dispositionParam and keeps the bytes after the blank line as data. One malformed part fails the
 * whole body.
 */
#include "http/Multipart.h"

#include <QRegularExpression>

namespace ovix {

namespace {

// Empty for any other media type or when no boundary is given; a quoted value is taken before the
// bare form, so boundary="ab;c" yields ab;c.
QByteArray boundaryOf(const QByteArray &contentType)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return {};
    static const QRegularExpression re(QStringLiteral(R"re(boundary=(?:"([^"]+)"|([^;\s]+)))re"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromLatin1(contentType));
    if (!m.hasMatch())
        return {};
    const QString value = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    return value.toLatin1();
}

// Value of a parameter in a Content-Disposition header, e.g. name="file".
QString dispositionParam(const QByteArray &header, const QByteArray &param)
{
    // Requiring the start or a ';' before the parameter keeps filename="x" from answering a lookup
    // of name.
    const QRegularExpression re(QStringLiteral(R"re((?:^|;)\s*%1="([^"]*)")re").arg(QString::fromLatin1(param)),
                                QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromUtf8(header));
    return m.hasMatch() ? m.captured(1) : QString();
}

std::optional<FormPart> parsePart(const QByteArray &raw)
{
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    FormPart part;
    // Splitting on '\n' and trimming each line also drops the '\r' of each CRLF.
    const QList<QByteArray> lines = raw.left(headerEnd).split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-disposition") {
            part.name = dispositionParam(value, "name");
            part.fileName = dispositionParam(value, "filename");
        } else if (name == "content-type") {
            part.contentType = value;
        }
    }
    // A part without a name makes parseMultipart fail the whole body, not just skip the part.
    if (part.name.isEmpty())
        return std::nullopt;
    part.data = raw.mid(headerEnd + 4);
    return part;
}

} // namespace

std::optional<QList<FormPart>> parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    // Any bytes before the first delimiter are skipped.
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return std::nullopt;
    QList<FormPart> parts;
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return parts;                         // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        // The CRLF in front of the next delimiter belongs to that delimiter, so a part's data
        // never ends with it.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            return std::nullopt;                  // unterminated part
        const auto part = parsePart(body.mid(pos, next - pos));
        if (!part)
            return std::nullopt;
        parts << *part;
        // Leaves pos on the "--" of the next delimiter for the loop to step over; nothing after
        // the closing delimiter is read.
        pos = next + 2;
    }
}

} // namespace ovix
