#pragma once

#include <QString>

namespace ovix::ocr::samples {

// The form in which recognised text is compared with what was drawn: compatibility forms folded
// (full-width "：" reads as ":"), white space runs made one space, lines trimmed and empty ones
// left out, and no space beside a Chinese ideograph, since the editor removes those anyway.
QString comparable(const QString &text);

// Levenshtein distance in characters: insertions, deletions and substitutions.
int editDistance(const QString &from, const QString &to);

// The fewest edits that turn some stretch of `text` into `line`: zero when `text` contains it.
int distanceToClosestStretch(const QString &line, const QString &text);

// A line counts as read when some stretch of the text matches it with errors in less than half
// of its characters; otherwise it was dropped (or read as something else entirely).
bool lineWasRead(const QString &line, const QString &text);

} // namespace ovix::ocr::samples
