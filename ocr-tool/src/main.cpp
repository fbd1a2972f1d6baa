// The text-recognition tool the host runs for every request: one image path in, the recognised
// lines out. Its arguments, outputs and exit codes are the host's whole interface to it.
#include "line_order.h"
#include "preprocess.h"
#include "recognizer.h"

#include <leptonica/allheaders.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kMissingPath = 2;
constexpr int kCannotLoad = 3;
constexpr int kOcrFailed = 4;

int fail(int code, const std::string &message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argv[1][0] == '\0')
        return fail(kMissingPath, "missing image path");

    Pix *image = ovix::ocr::loadImage(argv[1]);
    if (!image)
        return fail(kCannotLoad, "cannot load image");
    ovix::ocr::PreparedImage prepared;
    ovix::ocr::prepareForReading(image, prepared);
    pixDestroy(&image);
    if (!prepared.image)
        return fail(kOcrFailed, "ocr failed: cannot prepare the image");

    // Simplified Chinese, with lines in Latin letters read again in English; if that cannot run,
    // once more with the library's default language, named outright: without a name Tesseract
    // reports success with no model loaded.
    ovix::ocr::Recognition recognition = ovix::ocr::recognize(prepared, "chi_sim", "eng");
    if (!recognition.ok)
        recognition = ovix::ocr::recognize(prepared, "eng", nullptr);
    if (!recognition.ok)
        return fail(kOcrFailed, "ocr failed: " + recognition.error);

    ovix::ocr::sortIntoReadingOrder(recognition.lines);
    const std::string text = ovix::ocr::joinLines(recognition.lines);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : fail(kOcrFailed, "ocr failed: cannot write the result");
}
