/*
 * Resolves request paths against the embedded file table and picks a Content-Type for a file path.
 * findAsset tries up to three keys through findExact, a linear scan that returns the first entry
 * whose path equals the UTF-8 bytes of the key.
 */
#include "assets/asset_lookup.h"

#include <QHash>

#include <algorithm>

namespace ovix {

namespace {

const EmbeddedFile *findExact(std::span<const EmbeddedFile> files, const QByteArray &key)
{
    const std::string_view wanted(key.constData(), static_cast<std::size_t>(key.size()));
    for (const EmbeddedFile &file : files) {
        if (file.path == wanted)
            return &file;
    }
    return nullptr;
}

} // namespace

const EmbeddedFile *findAsset(std::span<const EmbeddedFile> files, const QString &path)
{
    const QByteArray key = path.toUtf8();
    if (const EmbeddedFile *file = findExact(files, key))
        return file;
    if (const EmbeddedFile *file = findExact(files, key + ".html"))
        return file;
    return findExact(files, "/index.html");
}

QByteArray contentTypeFor(const QString &path)
{
    // Built once on first use; C++11 and later make this static initialisation thread-safe.
    static const QHash<QString, QByteArray> types = {
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"txt", "text/plain; charset=utf-8"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"ico", "image/x-icon"},
        {"bmp", "image/bmp"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},
        {"ogg", "audio/ogg"},
        {"m4a", "audio/mp4"},
        {"mp4", "video/mp4"},
        {"webm", "video/webm"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"wasm", "application/wasm"},
    };
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    // A dot at or before the last slash belongs to a directory, and both are -1 when neither
    // exists, so "/a.d/file" and "/file" have no extension.
    if (dot <= slash)
        return "application/octet-stream";
    // The extension is lower-cased before the lookup: "/app/main.JS" yields "js" and so
    // "text/javascript; charset=utf-8".
    return types.value(path.mid(dot + 1).toLower(), "application/octet-stream");
}

} // namespace ovix
