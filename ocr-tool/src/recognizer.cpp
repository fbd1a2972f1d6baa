#include "recognizer.h"

#include "preprocess.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace ovix::ocr {

namespace {

std::string trimmed(const char *text)
{
    std::string line = text ? text : "";
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t\n");
    return first == std::string::npos ? std::string() : line.substr(first);
}

// Latin letters and no character beyond Latin (Chinese, full-width forms): UTF-8 lead bytes of
// U+0250 and above start at 0xc9.
bool latinOnly(const std::string &text)
{
    bool letters = false;
    for (unsigned char c : text) {
        if (c >= 0xc9)
            return false;
        letters = letters || std::isalpha(c);
    }
    return letters;
}

// White space around a line read on its own; the engine misreads ink that touches the edge.
constexpr int kLineMargin = 12;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

bool startEngine(tesseract::TessBaseAPI &api, const char *languages)
{
    // Tesseract writes its notes ("Estimating resolution ...") to standard error unless told otherwise.
    api.SetVariable("debug_file", "/dev/null");
    return api.Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) == 0;
}

// Reads the lines of one part of the image; false when the engine fails.
bool readLines(tesseract::TessBaseAPI &api, const Box &part, std::vector<std::pair<std::string, Box>> &lines)
{
    api.SetRectangle(part.left, part.top, part.right - part.left, part.bottom - part.top);
    if (api.Recognize(nullptr) != 0)
        return false;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return true;
    do {
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        std::string line = trimmed(text.get());
        if (line.empty())
            continue;
        Box box;
        // Tesseract counts from the image's top-left corner, whatever part it was given.
        it->BoundingBox(tesseract::RIL_TEXTLINE, &box.left, &box.top, &box.right, &box.bottom);
        lines.emplace_back(std::move(line), box);
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return true;
}

// One line cut out to its ink, with a white margin, and read as a raw line: the engine's own
// layout analysis, given the line as it was, sometimes decides there is no text in a short line
// of pale small characters and returns nothing, at one scale and not at the next.
std::string readAlone(tesseract::TessBaseAPI &api, Pix *image, const Box &part)
{
    ::Box *area = boxCreate(part.left, part.top, part.right - part.left, part.bottom - part.top);
    Pix *line = pixClipRectangle(image, area, nullptr);
    boxDestroy(&area);
    Pix *binary = line ? pixThresholdToBinary(line, 255) : nullptr;
    ::Box *ink = nullptr;
    if (binary)
        pixClipToForeground(binary, nullptr, &ink);
    pixDestroy(&binary);
    Pix *inked = ink ? pixClipRectangle(line, ink, nullptr) : nullptr;
    boxDestroy(&ink);
    pixDestroy(&line);
    Pix *framed = inked ? pixAddBorder(inked, kLineMargin, 255) : nullptr;
    pixDestroy(&inked);
    if (!framed)
        return {};
    api.SetImage(framed);
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    pixDestroy(&framed);
    return trimmed(text.get());
}

} // namespace

Pix *loadImage(const char *path)
{
    // Leptonica reports a bad file on standard error itself; the tool's contract is one line of its own.
    setMsgSeverity(L_SEVERITY_NONE);
    return pixRead(path);
}

Recognition recognize(const PreparedImage &prepared, const char *languages, const char *latinLanguages)
{
    Recognition result;
    tesseract::TessBaseAPI api;
    if (!startEngine(api, languages)) {
        result.error = std::string("cannot load the recognition data for ") + languages;
        return result;
    }
    const int width = pixGetWidth(prepared.image);
    const int height = pixGetHeight(prepared.image);
    api.SetImage(prepared.image);
    // Without ink to measure, the engine finds its own way round the page; otherwise each column
    // is read as one block of text, which neither merges lines across a gap nor drops short ones.
    api.SetPageSegMode(prepared.charHeight > 0 ? tesseract::PSM_SINGLE_BLOCK : tesseract::PSM_AUTO);
    std::vector<std::pair<std::string, Box>> lines;
    const std::vector<Stretch> columns = columnStretches(prepared);
    for (const Stretch &column : columns) {
        if (!readLines(api, {column.left, 0, column.right, height}, lines)) {
            result.error = "the recogniser could not read the image";
            return result;
        }
    }
    // A line the block reading passed over (it happens to whole short lines of small Chinese text)
    // is read again on its own rather than left out. A band that a read line touches at all counts
    // as read: an avatar beside a name is no second line.
    api.SetPageSegMode(tesseract::PSM_RAW_LINE);
    const int pad = std::max(2, prepared.charHeight / 4);
    for (const Stretch &column : columns)
        for (const Stretch &row : inkRows(prepared, column)) {
            const bool read = std::any_of(lines.begin(), lines.end(), [&](const auto &line) {
                const Box &box = line.second;
                const int overlap = std::min(box.bottom, row.right) - std::max(box.top, row.left);
                return box.left < column.right && box.right > column.left && overlap > 0;
            });
            // Taller than a line is a picture, not text that was missed.
            if (read || row.right - row.left > 3 * prepared.charHeight)
                continue;
            const Box part = {column.left, std::max(0, row.left - pad), column.right, std::min(height, row.right + pad)};
            if (std::string text = readAlone(api, prepared.image, part); !text.empty())
                lines.emplace_back(std::move(text), Box{column.left, row.left, column.right, row.right});
        }
    api.End();

    tesseract::TessBaseAPI latin;
    const bool anyLatin = std::any_of(lines.begin(), lines.end(), [](const auto &l) { return latinOnly(l.first); });
    if (latinLanguages && anyLatin && startEngine(latin, latinLanguages)) {
        latin.SetImage(prepared.image);
        latin.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
            for (auto &[text, box] : lines) {
            if (!latinOnly(text))
                continue;
            const int left = std::max(0, box.left - pad), top = std::max(0, box.top - pad);
            latin.SetRectangle(left, top, std::min(width, box.right + pad) - left, std::min(height, box.bottom + pad) - top);
            std::unique_ptr<char[]> reread(latin.GetUTF8Text());
            if (std::string line = trimmed(reread.get()); !line.empty())
                text = std::move(line);
        }
        latin.End();
    }

    for (auto &[text, box] : lines)
        // The box's origin is its lower-left corner, counted from the image's lower-left corner.
        result.lines.push_back({std::move(text), double(box.left) / width, double(height - box.bottom) / height,
                                double(box.right - box.left) / width, double(box.bottom - box.top) / height});
    result.ok = true;
    return result;
}

} // namespace ovix::ocr
