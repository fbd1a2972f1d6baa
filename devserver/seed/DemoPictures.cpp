/*
 * Builds a 128×128 SVG badge as UTF-8 bytes: a filled circle, or a rounded square when round is
 * false, with the text centred in white.
 */
#include "seed/DemoPictures.h"

namespace ovix {

QByteArray badgePicture(const QString &text, const QString &color, bool round)
{
    const QString shape = round ? QStringLiteral("<circle cx=\"64\" cy=\"64\" r=\"64\" fill=\"%1\"/>").arg(color)
                                : QStringLiteral("<rect width=\"128\" height=\"128\" rx=\"20\" fill=\"%1\"/>").arg(color);
    // A single character is drawn at size 60 and longer text at 40, so two or more characters
    // still fit, e.g. 助 gets 60.
    const int fontSize = text.size() > 1 ? 40 : 60;
    // The text is HTML-escaped, so characters such as & or < in it cannot break the SVG markup.
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 128 128\">"
                          "%1<text x=\"64\" y=\"64\" dy=\"0.35em\" text-anchor=\"middle\" font-size=\"%2\" "
                          "font-family=\"sans-serif\" fill=\"#ffffff\">%3</text></svg>")
        .arg(shape)
        .arg(fontSize)
        .arg(text.toHtmlEscaped())
        .toUtf8();
}

} // namespace ovix
