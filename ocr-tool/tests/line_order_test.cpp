/*
 * Checks sortIntoReadingOrder with tables of cases. Each case's lines go through the helper, which
 * sorts them and joins their texts, so the expected order is written as one string separated by
 * line feeds. A failing case prints its name.
 */
#include "line_order.h"

#include <gtest/gtest.h>

using ovix::ocr::TextLine;

namespace {

// Takes the lines by value, so the table's case is left as it was; an empty list gives an empty
// string.
std::string ordered(std::vector<TextLine> lines)
{
    ovix::ocr::sortIntoReadingOrder(lines);
    return ovix::ocr::joinLines(lines);
}

} // namespace

// The tolerance cases: 0.505 is within 0.01 of 0.5, so the lines share a line and go by x; 0.52 is
// not, so the higher goes first.
TEST(LineOrder, TopToBottomThenLeftToRightWithinOnePercent)
{
    struct Case {
        const char *name;
        std::vector<TextLine> lines; // text, x, y (lower-left corner, from the bottom), width, height
        const char *expected;
    };
    // In the chat case, L1 and L2 leave the space from 0.75 to 0.90, and R1 fills 0.775 to 0.875
    // with half its height to spare, so the sides take turns and are no columns.
    const Case cases[] = {
        {"higher first", {{"low", 0.1, 0.2, 0.5, 0.05}, {"high", 0.3, 0.8, 0.5, 0.05}}, "high\nlow"},
        {"higher first even when apart", {{"low", 0.1, 0.2, 0.3, 0.05}, {"high", 0.5, 0.8, 0.3, 0.05}}, "high\nlow"},
        {"same line by x", {{"right", 0.6, 0.5, 0.3, 0.05}, {"left", 0.1, 0.505, 0.3, 0.05}}, "left\nright"},
        {"two percent apart are two lines",
         {{"right", 0.6, 0.52, 0.3, 0.05}, {"left", 0.1, 0.5, 0.3, 0.05}},
         "right\nleft"},
        // Messages left and right in turn, each in the space between two of the other side.
        {"a chat reads line by line across",
         {{"L1", 0.05, 0.90, 0.3, 0.05}, {"L2", 0.05, 0.70, 0.3, 0.05}, {"R1", 0.55, 0.80, 0.3, 0.05},
          {"R2", 0.55, 0.60, 0.3, 0.05}},
         "L1\nR1\nL2\nR2"},
        {"labels and values read row by row",
         {{"v1", 0.5, 0.8, 0.3, 0.05}, {"k1", 0.1, 0.8, 0.2, 0.05}, {"k2", 0.1, 0.7, 0.2, 0.05},
          {"v2", 0.5, 0.705, 0.3, 0.05}},
         "k1\nv1\nk2\nv2"},
        {"ties keep their order", {{"a", 0.2, 0.5, 0.1, 0.05}, {"b", 0.2, 0.5, 0.1, 0.05}}, "a\nb"},
        {"nothing", {}, ""},
    };
    // EXPECT_EQ does not stop the test, so every case runs even after one fails.
    for (const Case &c : cases)
        EXPECT_EQ(ordered(c.lines), c.expected) << c.name;
}

// Here R1 at 0.85 would need its lower half-height margin, 0.815, above the bottom of the space
// between L1 and L2, 0.87. It is not, so the sides are read as columns.
TEST(LineOrder, ColumnsOfTextAreReadOneAfterTheOther)
{
    struct Case {
        const char *name;
        std::vector<TextLine> lines;
        const char *expected;
    };
    // Lines 0.1 apart and 0.07 high; the right column half a line lower, so no line of one fits
    // between two of the other.
    const Case cases[] = {
        {"two columns, left first",
         {{"R1", 0.55, 0.85, 0.4, 0.07}, {"L1", 0.05, 0.9, 0.4, 0.07}, {"L2", 0.05, 0.8, 0.4, 0.07},
          {"R2", 0.55, 0.75, 0.4, 0.07}, {"L3", 0.05, 0.7, 0.4, 0.07}, {"R3", 0.55, 0.65, 0.4, 0.07}},
         "L1\nL2\nL3\nR1\nR2\nR3"},
        {"a heading above and a note below the columns are read on their own",
         {{"note", 0.05, 0.1, 0.9, 0.07}, {"L1", 0.05, 0.8, 0.4, 0.07}, {"R1", 0.55, 0.75, 0.4, 0.07},
          {"L2", 0.05, 0.7, 0.4, 0.07}, {"R2", 0.55, 0.65, 0.4, 0.07}, {"heading", 0.05, 0.9, 0.9, 0.07}},
         "heading\nL1\nL2\nR1\nR2\nnote"},
        {"three columns",
         {{"C1", 0.7, 0.9, 0.25, 0.07}, {"B1", 0.4, 0.88, 0.25, 0.07}, {"A1", 0.05, 0.86, 0.25, 0.07},
          {"A2", 0.05, 0.76, 0.25, 0.07}, {"B2", 0.4, 0.78, 0.25, 0.07}, {"C2", 0.7, 0.8, 0.25, 0.07}},
         "A1\nA2\nB1\nB2\nC1\nC2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ordered(c.lines), c.expected) << c.name;
}
