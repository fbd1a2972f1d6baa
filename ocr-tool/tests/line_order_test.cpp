#include "line_order.h"

#include <gtest/gtest.h>

using ovix::ocr::TextLine;

namespace {

std::string ordered(std::vector<TextLine> lines)
{
    ovix::ocr::sortIntoReadingOrder(lines);
    return ovix::ocr::joinLines(lines);
}

} // namespace

TEST(LineOrder, TopToBottomThenLeftToRightWithinOnePercent)
{
    struct Case {
        const char *name;
        std::vector<TextLine> lines;
        const char *expected;
    };
    const Case cases[] = {
        {"higher first", {{"low", 0.1, 0.2}, {"high", 0.5, 0.8}}, "high\nlow"},
        {"same line by x", {{"right", 0.6, 0.5}, {"left", 0.1, 0.505}}, "left\nright"},
        {"two percent apart are two lines", {{"right", 0.6, 0.52}, {"left", 0.1, 0.5}}, "right\nleft"},
        // Two columns whose blocks start at different heights read line by line across, not column by column.
        {"two columns",
         {{"L1", 0.05, 0.90}, {"L2", 0.05, 0.70}, {"R1", 0.55, 0.80}, {"R2", 0.55, 0.60}},
         "L1\nR1\nL2\nR2"},
        {"ties keep their order", {{"a", 0.2, 0.5}, {"b", 0.2, 0.5}}, "a\nb"},
        {"nothing", {}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ordered(c.lines), c.expected) << c.name;
}
