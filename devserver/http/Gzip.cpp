/*
 * Wraps zlib for gzip bodies and reads Accept-Encoding. gzipCompress deflates in one call into a
 * buffer sized by deflateBound, and gzipDecompress inflates in 16 KiB chunks. Both return an empty
 * array on any failure.
 */
#include "http/Gzip.h"

#include <QList>
#include <zlib.h>

namespace ovix {

namespace {
constexpr int kGzipWindow = 15 + 16;   // zlib's window bits plus 16 select the gzip wrapper
}

QByteArray gzipCompress(const QByteArray &data)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the worst-case output size, so a single Z_FINISH call has room to reach
    // Z_STREAM_END.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

QByteArray gzipDecompress(const QByteArray &data)
{
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindow) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[16384];
    int result = Z_OK;
    // Loops while inflate keeps returning Z_OK; truncated or corrupt input ends on another code
    // and gives an empty result.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

bool acceptsGzip(const QByteArray &acceptEncoding)
{
    // A "gzip" entry decides; without one a "*" does. q=0 refuses.
    int gzip = -1, star = -1;
    for (const QByteArray &item : acceptEncoding.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QByteArray coding = parts.first().trimmed().toLower();
        int accepted = 1;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray param = parts[i].trimmed().toLower();
            // Any q value that parses to zero refuses, including unparsable text. For example,
            // "gzip;q=0, *" refuses gzip, "br, *" accepts through the star, and an empty header
            // accepts nothing.
            if (param.startsWith("q=") && param.mid(2).toDouble() == 0.0)
                accepted = 0;
        }
        if (coding == "gzip")
            gzip = accepted;
        else if (coding == "*")
            star = accepted;
    }
    return gzip >= 0 ? gzip == 1 : star == 1;
}

} // namespace ovix
