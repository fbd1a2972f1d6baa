#include "recognizer.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cctype>
#include <memory>

namespace ovix::ocr {

namespace {

std::string withoutTrailingSpace(const char *text)
{
    std::string line = text ? text : "";
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

} // namespace

Pix *loadImage(const char *path)
{
    // Leptonica reports a bad file on standard error itself; the tool's contract is one line of its own.
    setMsgSeverity(L_SEVERITY_NONE);
    return pixRead(path);
}

Recognition recognize(Pix *image, const char *languages)
{
    Recognition result;
    tesseract::TessBaseAPI api;
    // Tesseract writes its notes ("Estimating resolution ...") to standard error unless told otherwise.
    api.SetVariable("debug_file", "/dev/null");
    if (api.Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) != 0) {
        result.error = std::string("cannot load the recognition data for ") + languages;
        return result;
    }
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(image);
    if (api.Recognize(nullptr) != 0) {
        result.error = "the recogniser could not read the image";
        return result;
    }

    const double width = pixGetWidth(image);
    const double height = pixGetHeight(image);
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) {
        result.ok = true;
        return result;
    }
    do {
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        std::string line = withoutTrailingSpace(text.get());
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
        // Tesseract counts from the top-left corner; the box's origin is its lower-left corner.
        result.lines.push_back({std::move(line), left / width, (height - bottom) / height});
    } while (it->Next(tesseract::RIL_TEXTLINE));
    result.ok = true;
    api.End();
    return result;
}

} // namespace ovix::ocr
