#include "line_order.h"

#include <algorithm>
#include <cmath>

namespace ovix::ocr {

namespace {

using Lines = std::vector<TextLine>;

bool sameLine(const TextLine &a, const TextLine &b)
{
    return std::abs(a.y - b.y) <= kSameLineTolerance;
}

bool comesBefore(const TextLine &a, const TextLine &b)
{
    if (sameLine(a, b))
        return a.x < b.x;
    return a.y > b.y;
}

void sortTopToBottom(Lines &lines)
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

// Splits the lines where no box covers a stretch of the given axis, keeping each part's lines in
// their order. One part when nothing divides them.
std::vector<Lines> splitAtGaps(const Lines &lines, bool alongX)
{
    auto start = [alongX](const TextLine &l) { return alongX ? l.x : -(l.y + l.height); };
    auto end = [alongX](const TextLine &l) { return alongX ? l.x + l.width : -l.y; };
    std::vector<std::size_t> byStart(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        byStart[i] = i;
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&](std::size_t a, std::size_t b) { return start(lines[a]) < start(lines[b]); });

    std::vector<int> part(lines.size());
    int parts = 0;
    double reach = 0;
    for (std::size_t k = 0; k < byStart.size(); ++k) {
        const TextLine &line = lines[byStart[k]];
        if (k == 0 || start(line) > reach) {
            ++parts;
            reach = end(line);
        }
        reach = std::max(reach, end(line));
        part[byStart[k]] = parts - 1;
    }
    std::vector<Lines> split(parts);
    for (std::size_t i = 0; i < lines.size(); ++i)
        split[part[i]].push_back(lines[i]);
    return split;
}

// Labels and values: every line has one on the same line in another part.
bool rowsAcross(const std::vector<Lines> &parts)
{
    for (std::size_t p = 0; p < parts.size(); ++p)
        for (const TextLine &line : parts[p]) {
            bool partnered = false;
            for (std::size_t q = 0; q < parts.size() && !partnered; ++q)
                if (q != p)
                    partnered = std::any_of(parts[q].begin(), parts[q].end(),
                                            [&](const TextLine &other) { return sameLine(line, other); });
            if (!partnered)
                return false;
        }
    return true;
}

// Messages of a chat, left and right in turn: some line of one part sits in the space between
// two lines of another with room to spare (half its height above and below), where the next line
// of a column of text, set half a line lower than its neighbour, would nearly touch both.
bool takingTurns(const std::vector<Lines> &parts)
{
    for (std::size_t p = 0; p < parts.size(); ++p) {
        Lines column = parts[p];
        std::sort(column.begin(), column.end(), [](const TextLine &a, const TextLine &b) { return a.y > b.y; });
        for (std::size_t i = 1; i < column.size(); ++i) {
            const double gapTop = column[i - 1].y;
            const double gapBottom = column[i].y + column[i].height;
            for (std::size_t q = 0; q < parts.size(); ++q)
                if (q != p)
                    for (const TextLine &other : parts[q])
                        if (other.y - other.height / 2 >= gapBottom && other.y + other.height * 1.5 <= gapTop)
                            return true;
        }
    }
    return false;
}

// Columns stand side by side: blocks of at least two lines that share some height of the page.
bool sideBySide(const std::vector<Lines> &parts)
{
    double highestBottom = 0;
    double lowestTop = 1;
    for (const Lines &part : parts) {
        if (part.size() < 2)
            return false;
        double bottom = 1, top = 0;
        for (const TextLine &line : part) {
            bottom = std::min(bottom, line.y);
            top = std::max(top, line.y + line.height);
        }
        highestBottom = std::max(highestBottom, bottom);
        lowestTop = std::min(lowestTop, top);
    }
    return highestBottom < lowestTop;
}

std::vector<Lines> columnsOf(const Lines &lines)
{
    std::vector<Lines> columns = splitAtGaps(lines, true);
    if (columns.size() < 2 || !sideBySide(columns) || rowsAcross(columns) || takingTurns(columns))
        return {};
    return columns;
}

Lines ordered(const Lines &lines)
{
    Lines result;
    if (std::vector<Lines> columns = columnsOf(lines); !columns.empty()) {
        for (const Lines &column : columns) {
            Lines part = ordered(column);
            result.insert(result.end(), part.begin(), part.end());
        }
        return result;
    }
    // A heading above columns, or a status line below them: read the bands one after the other,
    // but only where some band has columns, so that a page without any keeps the plain order.
    std::vector<Lines> bands = splitAtGaps(lines, false);
    const bool anyColumns = bands.size() > 1 && std::any_of(bands.begin(), bands.end(), [](const Lines &band) {
                                return !columnsOf(band).empty();
                            });
    if (anyColumns) {
        for (const Lines &band : bands) {
            Lines part = ordered(band);
            result.insert(result.end(), part.begin(), part.end());
        }
        return result;
    }
    result = lines;
    sortTopToBottom(result);
    return result;
}

} // namespace

void sortIntoReadingOrder(std::vector<TextLine> &lines)
{
    lines = ordered(lines);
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
