#pragma once
// A tiny RGBA canvas that writes itself as PNG, so the seeded sticker pictures are drawn here instead of
// taken from anywhere (the devserver links no GUI library).
#include <QByteArray>
#include <QList>
#include <cstdint>

namespace ovix {

class PngCanvas {
public:
    PngCanvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }

    // Colours are 0xRRGGBBAA.
    void fillCircle(double cx, double cy, double radius, uint32_t color);
    // The part of a ring (between inner and outer radius) below the centre line, angles from 0 (right) to 180.
    void fillLowerRing(double cx, double cy, double inner, double outer, uint32_t color);
    void fillRect(int x, int y, int w, int h, uint32_t color);

    QByteArray toPng() const;

private:
    void set(int x, int y, uint32_t color);
    int m_width;
    int m_height;
    QList<uint32_t> m_pixels;
};

} // namespace ovix
