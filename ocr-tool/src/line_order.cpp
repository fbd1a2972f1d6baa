#include "line_order.h"

#include <cmath>

namespace ovix::ocr {

namespace {

bool comesBefore(const TextLine &a, const TextLine &b)
{
    if (std::abs(a.y - b.y) <= kSameLineTolerance)
        return a.x < b.x;
    return a.y > b.y;
}

} // namespace

void sortIntoReadingOrder(std::vector<TextLine> &lines)
{
    // The tolerance makes "same line" non-transitive, which std::sort and std::stable_sort do not
    // allow; an insertion sort is stable and well defined for any rule, and a page has few lines.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        TextLine line = std::move(lines[i]);
        std::size_t j = i;
        while (j > 0 && comesBefore(line, lines[j - 1])) {
            lines[j] = std::move(lines[j - 1]);
            --j;
        }
        lines[j] = std::move(line);
    }
}

std::string joinLines(const std::vector<TextLine> &lines)
{
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += '\n';
        joined += lines[i].text;
    }
    return joined;
}

} // namespace ovix::ocr
