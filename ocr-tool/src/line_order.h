#pragma once

#include <string>
#include <vector>

namespace ovix::ocr {

// One recognised line and its box in normalised coordinates whose origin is the image's lower-left
// corner (so a greater y is higher in the image); (x, y) is the box's lower-left corner.
struct TextLine {
    std::string text;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Lines whose box origins differ in height by at most this share of the image are one line.
inline constexpr double kSameLineTolerance = 0.01;

// Reading order. Lines that a vertical gap divides into columns are read column by column, left
// to right; a band of the page above or below such columns is read on its own. Parts that take
// turns down the page (chat messages left and right) or pair up line by line (labels and values)
// are no columns. Within a column, and on a page without columns: top to bottom, and left to
// right within a line; equal lines keep their order.
void sortIntoReadingOrder(std::vector<TextLine> &lines);

// The lines' texts joined by single line feeds, without a final one.
std::string joinLines(const std::vector<TextLine> &lines);

} // namespace ovix::ocr
