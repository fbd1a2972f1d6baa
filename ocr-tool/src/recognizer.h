#pragma once

#include "line_order.h"

#include <string>
#include <vector>

struct Pix;

namespace ovix::ocr {

struct Recognition {
    bool ok = false;
    std::vector<TextLine> lines; // in the recogniser's order; empty lines left out
    std::string error;           // why it failed, when not ok
};

// Tesseract's LSTM engine on the whole image, as text lines. `languages` is Tesseract's form
// ("chi_sim+eng").
Recognition recognize(Pix *image, const char *languages);

// Reads an image file; null when it cannot be opened or decoded.
Pix *loadImage(const char *path);

} // namespace ovix::ocr
