/*
 * Measures character errors between drawn and recognised text after both are reduced by
 * comparable. One two-row Levenshtein table serves both the whole-string distance and the best
 * match of a line anywhere inside a text. The second case uses a free start row and the smallest
 * value in the last row.
 */
#include "char_errors.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace ovix::ocr::samples {

namespace {

bool isIdeograph(QChar c)
{
    const char16_t u = c.unicode();
    // Only single UTF-16 units are tested, so ideographs outside the Basic Multilingual Plane do
    // not count.
    return (u >= 0x4e00 && u <= 0x9fff) || (u >= 0x3400 && u <= 0x4dbf) || (u >= 0x3000 && u <= 0x303f);
}

QString comparableLine(const QString &line)
{
    const QString simplified = line.simplified();
    QString out;
    for (qsizetype i = 0; i < simplified.size(); ++i) {
        const QChar c = simplified[i];
        // simplified has already trimmed and collapsed white space, so each space is single. For
        // example, "中 文 a b" becomes "中文a b".
        if (c == u' ') {
            const bool besideIdeograph = (i > 0 && isIdeograph(simplified[i - 1]))
                                         || (i + 1 < simplified.size() && isIdeograph(simplified[i + 1]));
            if (besideIdeograph)
                continue;
        }
        out += c;
    }
    return out;
}

// Edit distance where the first string may start and end anywhere in the second when `anywhere` is set.
int distance(const QString &a, const QString &b, bool anywhere)
{
    // With anywhere set, the zero first row lets the match begin at any column, and the minimum
    // over the last row lets it end at any column.
    std::vector<int> previous(b.size() + 1), current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = anywhere ? 0 : int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({substitute, previous[j] + 1, current[j - 1] + 1});
        }
        std::swap(previous, current);
    }
    return anywhere ? *std::min_element(previous.begin(), previous.end()) : previous[b.size()];
}

} // namespace

QString comparable(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.normalized(QString::NormalizationForm_KC).split(u'\n')) {
        const QString kept = comparableLine(line);
        if (!kept.isEmpty())
            lines << kept;
    }
    return lines.join(u'\n');
}

int editDistance(const QString &from, const QString &to)
{
    return distance(from, to, false);
}

int distanceToClosestStretch(const QString &line, const QString &text)
{
    return distance(line, text, true);
}

bool lineWasRead(const QString &line, const QString &text)
{
    // The test is strict: a 4-character line with 2 errors fails, and an empty line never counts
    // as read.
    return 2 * distanceToClosestStretch(line, text) < line.size();
}

} // namespace ovix::ocr::samples
