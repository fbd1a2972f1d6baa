#pragma once

#include <vector>

struct Pix;

namespace ovix::ocr {

// The height, in pixels, that the taller characters of small text are scaled up to.
inline constexpr int kReadingCharHeight = 40;

// The most pixels a prepared image may have (about 3000 x 2000): beyond that, small text in a large
// picture is scaled up less rather than taking longer than a request may.
inline constexpr double kMaxReadingPixels = 6.0e6;

// An image as the recogniser reads it best: grey, dark text on a light background cleared of faint
// marks (dividers, shadows), small text scaled up (never down) to about kReadingCharHeight.
struct PreparedImage {
    Pix *image = nullptr; // owned; null only when Leptonica fails
    int charHeight = 0;   // of the taller characters in `image`; 0 when no ink was found
    int ink = 0;          // grey level of the text
    PreparedImage() = default;
    PreparedImage(const PreparedImage &) = delete;
    PreparedImage &operator=(const PreparedImage &) = delete;
    ~PreparedImage();
};

void prepareForReading(Pix *image, PreparedImage &prepared);

// The stretches [left, right) of the image's width (or, below, [top, bottom) of its height) that hold text, divided where an empty gap at
// least three characters wide runs from top to bottom: the columns of a two-column screenshot.
// One stretch, the whole width, when nothing divides the text.
struct Stretch {
    int left = 0;
    int right = 0;
};
std::vector<Stretch> columnStretches(const PreparedImage &prepared);

// The stretches [top, bottom) of a column's height that hold ink: its lines of text, as a reader
// sees them, to check that the recogniser missed none.
std::vector<Stretch> inkRows(const PreparedImage &prepared, const Stretch &column);

} // namespace ovix::ocr
