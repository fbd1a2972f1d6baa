#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace ovix::ocr::samples {

// What a generated screenshot shows: UI text in one of the two languages the tool is tuned for,
// at one pixel size, in one or two columns, dark on light or light on dark.
struct ScreenshotLayout {
    QString language;   // "zh" or "en"
    int pixelSize = 20;
    int columns = 1;    // 1 or 2
    bool dark = false;
    int variant = 0;    // picks the lines from the pool, so specs of one kind differ in text
};

struct Screenshot {
    ScreenshotLayout layout;
    QImage image;
    QStringList lines; // what a reader reads: the left column top to bottom, then the right one
    QString name() const;
};

// Draws a screenshot with the installed fonts (WenQuanYi Zen Hei for Chinese, DejaVu Sans for
// English text). Deterministic for a layout.
Screenshot drawScreenshot(const ScreenshotLayout &layout);

// Draws exactly the given columns of lines (each column top to bottom).
Screenshot drawScreenshot(const ScreenshotLayout &layout, const QList<QStringList> &columns);

// Every language, size (12 to 40 px), layout and background once.
QList<Screenshot> screenshotSet();

} // namespace ovix::ocr::samples
