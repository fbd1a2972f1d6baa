/*
 * Draws synthetic chat-window screenshots whose text is known. screenshotSet walks every language,
 * pixel size, column count and theme, numbering each as a variant. The one-argument drawScreenshot
 * picks lines from the language's pool by a rotating offset and hands them to the second overload.
 * That overload sizes the image, paints the columns with dividers and keeps the lines with the
 * layout.
 */
#include "screenshots.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace ovix::ocr::samples {

namespace {

// Text as it shows in a chat client: titles, list entries, messages, times and notices,
// with the full-width punctuation and the Latin words that Chinese UI text carries.
const QStringList kChinese = {
    QStringLiteral("会议通知"),          QStringLiteral("第一行"),
    QStringLiteral("今天下午三点开会"),  QStringLiteral("请在周五之前回复"),
    QStringLiteral("文件传输助手"),      QStringLiteral("张伟：好的，收到"),
    QStringLiteral("群公告：本周五团建"), QStringLiteral("撤回了一条消息"),
    QStringLiteral("新的朋友"),          QStringLiteral("清空聊天记录"),
    QStringLiteral("项目进度更新"),      QStringLiteral("明天上午十点见"),
    QStringLiteral("下载完成"),          QStringLiteral("网络连接不可用"),
    QStringLiteral("王芳邀请你加入群聊"), QStringLiteral("昨天 18:30"),
    QStringLiteral("语音通话 03:25"),    QStringLiteral("发送给朋友"),
    QStringLiteral("设置"),              QStringLiteral("版本 3.2.0 已发布"),
};

const QStringList kEnglish = {
    QStringLiteral("Meeting notice"),           QStringLiteral("Hello World"),
    QStringLiteral("Meeting at 10:30"),         QStringLiteral("Please reply by Friday"),
    QStringLiteral("File Transfer"),            QStringLiteral("Alice: see you tomorrow"),
    QStringLiteral("Team lunch on Friday"),     QStringLiteral("Message recalled"),
    QStringLiteral("New friends"),              QStringLiteral("Clear chat history"),
    QStringLiteral("Project status update"),    QStringLiteral("Settings"),
    QStringLiteral("Download complete"),        QStringLiteral("Network unavailable"),
    QStringLiteral("Bob invited you to a group"), QStringLiteral("Yesterday 18:30"),
    QStringLiteral("Voice call 03:25"),         QStringLiteral("Send to a friend"),
    QStringLiteral("Sign out"),                 QStringLiteral("Version 3.2.0 is out"),
};

// Lines per column for one and two columns, looked up by the clamped column count, so index 0 is
// never read.
constexpr int kLinesPerColumn[] = {0, 4, 3};

// Only zh gets the first font family; any other language gets the second.
QFont fontFor(const ScreenshotLayout &layout)
{
    QFont font(layout.language == QLatin1String("zh") ? QStringLiteral("WenQuanYi Zen Hei") : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(layout.pixelSize);
    return font;
}

} // namespace

// The variant is part of the name, so names within screenshotSet differ, for example
// zh-12px-1col-light-0.
QString Screenshot::name() const
{
    return QStringLiteral("%1-%2px-%3col-%4-%5")
        .arg(layout.language)
        .arg(layout.pixelSize)
        .arg(layout.columns)
        .arg(layout.dark ? QStringLiteral("dark") : QStringLiteral("light"))
        .arg(layout.variant);
}

Screenshot drawScreenshot(const ScreenshotLayout &layout)
{
    // Layouts with more than two columns draw three lines per column, and zero or fewer columns
    // give no lines at all.
    const QStringList &pool = layout.language == QLatin1String("zh") ? kChinese : kEnglish;
    const int perColumn = kLinesPerColumn[std::clamp(layout.columns, 1, 2)];
    QList<QStringList> columns;
    int next = layout.variant * 7 + layout.pixelSize;
    for (int c = 0; c < layout.columns; ++c) {
        QStringList lines;
        for (int i = 0; i < perColumn; ++i)
            lines << pool[next++ % pool.size()];
        columns << lines;
    }
    return drawScreenshot(layout, columns);
}

Screenshot drawScreenshot(const ScreenshotLayout &layout, const QList<QStringList> &columns)
{
    const QFont font = fontFor(layout);
    const QFontMetrics metrics(font);
    const int size = layout.pixelSize;
    const int margin = std::max(10, size);
    // For 16 px this is 28.
    const int pitch = size * 9 / 5; // line height of list entries and messages
    const int gutter = std::max(40, size * 3);

    QList<int> columnWidths;
    int width = margin;
    int height = 0;
    // Width is the left margin, each column's widest line, a gutter between columns and a margin
    // after the last. Height takes the tallest column with its stagger: at 16 px with two columns
    // of three lines, the heights are 32 + 84 = 116 and 32 + 14 + 84 = 130, so 130.
    for (int c = 0; c < columns.size(); ++c) {
        int widest = 0;
        for (const QString &line : columns[c])
            widest = std::max(widest, metrics.horizontalAdvance(line));
        columnWidths << widest;
        width += widest + (c + 1 < columns.size() ? gutter : margin);
        // A side pane and its content rarely line up: later columns start half a line lower.
        height = std::max(height, margin * 2 + c * pitch / 2 + int(columns[c].size()) * pitch);
    }

    const QColor background = layout.dark ? QColor(0x1e, 0x1f, 0x22) : QColor(0xff, 0xff, 0xff);
    const QColor text = layout.dark ? QColor(0xe3, 0xe3, 0xe3) : QColor(0x22, 0x22, 0x22);
    const QColor secondary = layout.dark ? QColor(0x9a, 0x9a, 0x9a) : QColor(0x80, 0x80, 0x80);
    const QColor divider = layout.dark ? QColor(0x3a, 0x3b, 0x3f) : QColor(0xe5, 0xe5, 0xe5);

    Screenshot shot;
    shot.layout = layout;
    shot.image = QImage(width, height, QImage::Format_RGB32);
    shot.image.fill(background);
    QPainter painter(&shot.image);
    painter.setFont(font);
    int x = margin;
    for (int c = 0; c < columns.size(); ++c) {
        int top = margin + c * pitch / 2;
        for (int i = 0; i < columns[c].size(); ++i) {
            // The last entry of a column is a time or a note, drawn in the paler secondary colour.
            painter.setPen(i + 1 == columns[c].size() && columns[c].size() > 1 ? secondary : text);
            // The baseline centres the font's height within the line pitch, then drops by the
            // ascent.
            painter.drawText(x, top + (pitch - metrics.height()) / 2 + metrics.ascent(), columns[c][i]);
            top += pitch;
        }
        x += columnWidths[c] + gutter;
        if (c + 1 < columns.size()) {
            painter.setPen(divider);
            // The divider runs the full height through the middle of the gutter, and none follows
            // the last column.
            const int dividerX = x - gutter / 2;
            painter.drawLine(dividerX, 0, dividerX, height);
        }
        // Lines are recorded column after column, in the order they were drawn.
        shot.lines << columns[c];
    }
    return shot;
}

// Two languages, five sizes, two column counts and two themes give 40 screenshots with variants 0
// to 39, in this loop order.
QList<Screenshot> screenshotSet()
{
    QList<Screenshot> set;
    int variant = 0;
    for (const char *language : {"zh", "en"})
        for (int pixelSize : {12, 16, 20, 28, 40})
            for (int columns : {1, 2})
                for (bool dark : {false, true})
                    set << drawScreenshot({QString::fromLatin1(language), pixelSize, columns, dark, variant++});
    return set;
}

} // namespace ovix::ocr::samples
