/*
 * Encodes PngCanvas as a minimal PNG. Pixels are kept as 0xRRGGBBAA in row-major order and drawn
 * by clipped fill helpers, then written as signature, IHDR, one zlib-compressed IDAT and IEND.
 * Each chunk carries a big-endian length of its data and a CRC-32 over its type and data.
 */
#include "seed/PngPicture.h"

#include <QtEndian>
#include <array>
#include <cmath>

namespace ovix {

namespace {

uint32_t crc32(const QByteArray &data)
{
    // The CRC-32 lookup table is built once, on first use.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (char byte : data)
        c = table[(c ^ uint8_t(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

QByteArray be32(uint32_t v)
{
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    return be32(uint32_t(data.size())) + typed + be32(crc32(typed));
}

} // namespace

// All pixels start at 0, which is fully transparent.
PngCanvas::PngCanvas(int width, int height) : m_width(width), m_height(height), m_pixels(width * height, 0u) {}

void PngCanvas::set(int x, int y, uint32_t color)
{
    // Out-of-range writes are dropped, so shapes may extend past the edges.
    if (x >= 0 && y >= 0 && x < m_width && y < m_height)
        m_pixels[y * m_width + x] = color;
}

void PngCanvas::fillCircle(double cx, double cy, double radius, uint32_t color)
{
    // Scans the bounding box plus one extra row and column, and colours each pixel whose centre (x
    // + 0.5, y + 0.5) lies within the radius.
    for (int y = int(cy - radius); y <= int(cy + radius) + 1; ++y)
        for (int x = int(cx - radius); x <= int(cx + radius) + 1; ++x)
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius)
                set(x, y, color);
}

void PngCanvas::fillLowerRing(double cx, double cy, double inner, double outer, uint32_t color)
{
    // Rows start at int(cy), so only the half below the centre is painted. An inner radius of 0
    // gives a filled half disc.
    for (int y = int(cy); y <= int(cy + outer) + 1; ++y)
        for (int x = int(cx - outer); x <= int(cx + outer) + 1; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d >= inner && d <= outer)
                set(x, y, color);
        }
}

void PngCanvas::fillRect(int x, int y, int w, int h, uint32_t color)
{
    // A zero or negative width or height paints nothing.
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            set(i, j, color);
}

QByteArray PngCanvas::toPng() const
{
    QByteArray raw;
    raw.reserve(m_height * (1 + m_width * 4));
    // Each row is led by a 0 filter byte, and be32 writes each pixel as bytes R, G, B, A. A
    // 120-pixel-wide row therefore takes 481 bytes.
    for (int y = 0; y < m_height; ++y) {
        raw.append('\0');   // filter: none
        for (int x = 0; x < m_width; ++x)
            raw.append(be32(m_pixels[y * m_width + x]));
    }
    QByteArray header = be32(uint32_t(m_width)) + be32(uint32_t(m_height));
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));   // 8-bit RGBA
    // qCompress writes a zlib stream after a 4-byte length of its own.
    const QByteArray zlib = qCompress(raw, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", {});
}

} // namespace ovix
