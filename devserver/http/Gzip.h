#pragma once
// gzip framing (RFC 1952) over zlib, for the responses a browser may take compressed.
#include <QByteArray>

namespace ovix {

QByteArray gzipCompress(const QByteArray &data);
// Empty when `data` is not a whole gzip stream.
QByteArray gzipDecompress(const QByteArray &data);
// Whether an Accept-Encoding header value admits gzip (a listed "gzip" or "*" without q=0).
bool acceptsGzip(const QByteArray &acceptEncoding);

} // namespace ovix
