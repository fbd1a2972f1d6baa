#include "preprocess.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ovix::ocr {

namespace {

struct PixDeleter {
    void operator()(Pix *pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

int rankValue(Pix *gray, float rank)
{
    l_uint32 value = 0;
    pixGetRankValue(gray, 1, rank, &value);
    return int(value);
}

// Text is dark here: the ink lies well below the background, half-way to the darkest ink.
Pix *inkMask(Pix *gray, int ink)
{
    const int background = rankValue(gray, 0.5f);
    return pixThresholdToBinary(gray, (background + ink) / 2 + 1);
}

// The height of the taller characters: the upper quartile of the ink's connected pieces, so that
// dots, strokes of a split character and the odd divider line do not count.
int characterHeight(Pix *gray, int ink)
{
    PixPtr binary(inkMask(gray, ink));
    if (!binary)
        return 0;
    Boxa *boxes = pixConnCompBB(binary.get(), 8);
    if (!boxes)
        return 0;
    std::vector<int> heights;
    for (int i = 0; i < boxaGetCount(boxes); ++i) {
        l_int32 x, y, w, h;
        if (boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h) == 0 && h >= 3)
            heights.push_back(h);
    }
    boxaDestroy(&boxes);
    if (heights.empty())
        return 0;
    auto quartile = heights.begin() + heights.size() * 3 / 4;
    std::nth_element(heights.begin(), quartile, heights.end());
    return *quartile;
}

// Marks much fainter than the text (a divider, a shadow, a tinted panel) become background, so
// that they are not read as "|" or ";" nor join two columns; the text keeps its smooth edges.
void clearFaintMarks(Pix *gray, int ink)
{
    const int background = rankValue(gray, 0.5f);
    pixThresholdToValue(gray, gray, ink + (background - ink) * 17 / 20 + 1, 255);
}

} // namespace

PreparedImage::~PreparedImage()
{
    pixDestroy(&image);
}

void prepareForReading(Pix *image, PreparedImage &prepared)
{
    // Transparent parts of a capture are shown on white.
    PixPtr opaque(pixGetSpp(image) == 4 ? pixAlphaBlendUniform(image, 0xffffff00) : pixClone(image));
    if (!opaque)
        return;
    PixPtr gray(pixConvertTo8(opaque.get(), 0));
    if (!gray)
        return;

    // A dark theme: the background (most of the picture) is darker than mid-grey.
    if (rankValue(gray.get(), 0.5f) < 128)
        pixInvert(gray.get(), gray.get());

    // Less contrast than this is no text but shading.
    prepared.ink = rankValue(gray.get(), 0.0f);
    if (rankValue(gray.get(), 0.5f) - prepared.ink < 48) {
        prepared.image = gray.release();
        return;
    }
    clearFaintMarks(gray.get(), prepared.ink);

    prepared.charHeight = characterHeight(gray.get(), prepared.ink);
    const double pixels = double(pixGetWidth(gray.get())) * pixGetHeight(gray.get());
    const double withinBudget = std::sqrt(kMaxReadingPixels / std::max(pixels, 1.0));
    const double scale = std::min({double(kReadingCharHeight) / std::max(prepared.charHeight, 1), 4.0, withinBudget});
    if (prepared.charHeight == 0 || scale < 1.2) {
        prepared.image = gray.release();
        return;
    }
    prepared.image = pixScaleGrayLI(gray.get(), float(scale), float(scale));
    prepared.charHeight = int(std::lround(prepared.charHeight * scale));
}

std::vector<Stretch> columnStretches(const PreparedImage &prepared)
{
    const int width = pixGetWidth(prepared.image);
    const std::vector<Stretch> whole = {{0, width}};
    if (prepared.charHeight == 0)
        return whole;
    // Whatever was not cleared as faint is ink here, down to the pale edge of the palest text.
    PixPtr binary(pixThresholdToBinary(prepared.image, 255));
    if (!binary)
        return whole;
    Numa *counts = pixCountPixelsByColumn(binary.get());
    if (!counts)
        return whole;

    std::vector<Stretch> stretches;
    const int minGap = 3 * prepared.charHeight;
    int gap = 0;
    for (int x = 0; x < width; ++x) {
        l_int32 count = 0;
        numaGetIValue(counts, x, &count);
        if (count == 0) {
            ++gap;
            continue;
        }
        if (stretches.empty() || gap >= minGap)
            stretches.push_back({x, x + 1});
        stretches.back().right = x + 1;
        gap = 0;
    }
    numaDestroy(&counts);
    if (stretches.size() < 2)
        return whole;
    // Each column reaches half-way into the gaps beside it, so no ink at its edge is cut.
    const int margin = prepared.charHeight / 2;
    for (Stretch &s : stretches) {
        s.left = std::max(0, s.left - margin);
        s.right = std::min(width, s.right + margin);
    }
    return stretches;
}

std::vector<Stretch> inkRows(const PreparedImage &prepared, const Stretch &column)
{
    if (prepared.charHeight == 0 || column.right <= column.left)
        return {};
    Box *area = boxCreate(column.left, 0, column.right - column.left, pixGetHeight(prepared.image));
    PixPtr part(pixClipRectangle(prepared.image, area, nullptr));
    boxDestroy(&area);
    PixPtr binary(part ? pixThresholdToBinary(part.get(), 255) : nullptr);
    if (!binary)
        return {};
    Numa *counts = pixCountPixelsByRow(binary.get(), nullptr);
    if (!counts)
        return {};
    // The strokes of one character (the bars of 三) leave gaps of a third of its height at most.
    const int joinGap = prepared.charHeight / 3;
    std::vector<Stretch> rows;
    int gap = 0;
    for (int y = 0; y < numaGetCount(counts); ++y) {
        l_int32 count = 0;
        numaGetIValue(counts, y, &count);
        if (count == 0) {
            ++gap;
            continue;
        }
        if (rows.empty() || gap > joinGap)
            rows.push_back({y, y + 1});
        rows.back().right = y + 1;
        gap = 0;
    }
    numaDestroy(&counts);
    std::erase_if(rows, [&](const Stretch &row) { return row.right - row.left < prepared.charHeight / 3; });
    return rows;
}

} // namespace ovix::ocr
