// What the tool reads from screenshots of the kinds that it used to misread: small text, a dark
// theme, two columns. Judged as the benchmark judges, by character errors and lines read.
#include "char_errors.h"
#include "screenshots.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ovix::ocr::samples;

namespace {

QString readWithTool(const QImage &image, const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    EXPECT_TRUE(image.save(path));
    QProcess tool;
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(QStringLiteral(OVIX_OCR_TOOL), {path});
    EXPECT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

TEST(Reading, SmallDarkAndTwoColumnScreenshotsAreReadWholeAndInOrder)
{
    struct Case {
        ScreenshotLayout layout;
        QList<QStringList> columns;
    };
    const Case cases[] = {
        {{"zh", 12, 1, true}, {{"第一行", "会议通知", "今天下午三点开会"}}},
        {{"en", 12, 1, true}, {{"Meeting notice", "Please reply by Friday", "Yesterday 18:30"}}},
        {{"zh", 16, 2, false}, {{"文件传输助手", "新的朋友", "清空聊天记录"}, {"张伟：好的，收到", "明天上午十点见", "下载完成"}}},
        // The last line of each column is pale; short and alone, the block reading passed over it.
        {{"zh", 16, 2, false}, {{"设置", "版本 3.2.0 已发布", "会议通知"}, {"第一行", "今天下午三点开会", "请在周五之前回复"}}},
        {{"en", 20, 2, true}, {{"File Transfer", "New friends", "Sign out"}, {"Alice: see you tomorrow", "Meeting at 10:30", "Voice call 03:25"}}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const Screenshot shot = drawScreenshot(c.layout, c.columns);
        const QString read = comparable(readWithTool(shot.image, dir));
        const QString expected = comparable(shot.lines.join(u'\n'));
        SCOPED_TRACE(shot.name().toStdString() + "\nread:\n" + read.toStdString());
        for (const QString &line : shot.lines)
            EXPECT_TRUE(lineWasRead(comparable(line), read)) << "dropped: " << line.toStdString();
        // At most 5 % or one character wrong. Reading across the columns would move whole lines.
        EXPECT_LE(editDistance(read, expected), std::max<qsizetype>(1, expected.size() / 20));
    }
}

TEST(Reading, ErrorsAreCountedOnTheTextAReaderSees)
{
    // Full-width punctuation, spaces beside ideographs and blank lines are no errors.
    EXPECT_EQ(comparable(QStringLiteral(" 张 伟： 好的 ,收到 \n\n  Hello   World \n")), QStringLiteral("张伟:好的,收到\nHello World"));
    EXPECT_EQ(editDistance(QStringLiteral("会议通知"), QStringLiteral("<K\n议通知")), 3);
    EXPECT_EQ(editDistance(QString(), QStringLiteral("第一行")), 3);

    struct Case {
        const char *line;
        const char *text;
        bool read;
    };
    const Case cases[] = {
        {"议通知", "<K\n议通知", true},
        {"会议通知", "<K\n议通知", true},   // one error in four
        {"第一行", "", false},
        {"第一行", "第二行\n第三行", true}, // one error in three is less than half
        {"Meeting notice", "Meet", false},
        {"Sign out", "File Transfer Sign out", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lineWasRead(QString::fromUtf8(c.line), QString::fromUtf8(c.text)), c.read) << c.line << " in " << c.text;
}
