#pragma once

#include "line_order.h"

#include <string>
#include <vector>

struct Pix;

namespace ovix::ocr {

struct PreparedImage;

struct Recognition {
    bool ok = false;
    std::vector<TextLine> lines; // in the recogniser's order; empty lines left out
    std::string error;           // why it failed, when not ok
};

// Tesseract's LSTM engine on a prepared image, column by column, as text lines. `languages` is
// Tesseract's form ("chi_sim"). Lines without any Chinese are read once more with
// `latinLanguages` (when given and installed): a model for one script reads its own best, and
// the Chinese one capitalises English words at random while the two together read short Chinese
// words as Latin letters.
Recognition recognize(const PreparedImage &prepared, const char *languages, const char *latinLanguages);

// Reads an image file; null when it cannot be opened or decoded.
Pix *loadImage(const char *path);

} // namespace ovix::ocr
