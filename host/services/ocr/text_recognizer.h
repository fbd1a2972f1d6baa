#pragma once

#include <QByteArray>
#include <QString>

namespace ovix {

struct TextRecognizerConfig {
    // The recognition tool's executable, written out afresh for every request.
    QByteArray toolBytes;
    // Where the tool and the image are written; empty = the private per-user temp dir.
    QString directory;
    // A tool still running after this long is killed.
    int timeoutMs = 20000;

    // The tool compiled into the host.
    static TextRecognizerConfig embedded();
};

struct TextRecognition {
    bool ok = false;
    QString text; // the recognised text, or the error text when not ok
};

// Runs a fresh copy of the tool on the Base64 image `data` and answers its text. Blocks for as long as
// the tool runs: call it off the main thread. Both temporary files are gone when it returns.
TextRecognition recognizeTextBlocking(const QString &data, const TextRecognizerConfig &config);

} // namespace ovix
