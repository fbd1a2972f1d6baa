#pragma once

#include <string>
#include <vector>

namespace ovix::ocr {

// One recognised line with the origin of its box in normalised coordinates whose origin is the
// image's lower-left corner (so a greater y is higher in the image).
struct TextLine {
    std::string text;
    double x = 0;
    double y = 0;
};

// Lines whose box origins differ in height by at most this share of the image are one line.
inline constexpr double kSameLineTolerance = 0.01;

// Top to bottom, and left to right within a line; equal lines keep their order.
void sortIntoReadingOrder(std::vector<TextLine> &lines);

// The lines' texts joined by single line feeds, without a final one.
std::string joinLines(const std::vector<TextLine> &lines);

} // namespace ovix::ocr
