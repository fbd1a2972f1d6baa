// The tool as the host runs it: a process on an image file, judged by its exit code and outputs.
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the OCR tool as a separate process on PNG images drawn here, and judges it only by exit
// code, standard output and standard error. runTool starts the tool with the given arguments and
// environment, waits up to 60 s, and collects all three results. renderImage draws dark text on
// white into image.png inside the test's own temporary directory, so a second call in one
// directory would overwrite the first. The tests cover reading order, an empty image, argument and
// load errors with their codes 2 and 3, and missing recognition data with code 4.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// A hang or timeout is only recorded through EXPECT, so the test goes on with whatever output was
// read. The environment defaults to the caller's, and the last test passes a changed copy.
ToolRun runTool(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    // With input from the null device, the tool gets end of input at once and cannot block waiting
    // on stdin.
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(QStringLiteral(OVIX_OCR_TOOL), arguments);
    EXPECT_TRUE(tool.waitForFinished(60000)) << "the tool did not finish";
    // A crash would still yield some exit code, which could match an expected one; this check
    // tells the two apart.
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

struct Text {
    QString text;
    QPoint topLeft;
    int pixelSize = 28;
};

// Dark text on white, the way a screenshot of a chat looks; WenQuanYi Zen Hei draws Latin and Chinese alike.
QString renderImage(const QTemporaryDir &dir, QSize size, const QList<Text> &texts)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(0x20, 0x20, 0x20));
    for (const Text &t : texts) {
        QFont font(QStringLiteral("WenQuanYi Zen Hei"));
        font.setPixelSize(t.pixelSize);
        painter.setFont(font);
        painter.drawText(QRect(t.topLeft, QSize(size.width(), t.pixelSize * 2)), Qt::AlignLeft | Qt::AlignTop, t.text);
    }
    painter.end();
    const QString path = dir.filePath(QStringLiteral("image.png"));
    EXPECT_TRUE(image.save(path));
    return path;
}

} // namespace

TEST(OcrTool, ReadsLatinAndChineseLinesTopToBottomWithoutAFinalLineFeed)
{
    QTemporaryDir dir;
    const QString image = renderImage(dir, {640, 200},
                                      {{"Hello World", {20, 20}}, {"今天天气很好", {20, 80}}, {"Meeting at 10", {20, 140}}});
    // The tool is expected to use the first argument and still succeed with the extra one.
    const ToolRun run = runTool({image, "ignored-extra-argument"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, "");
    // The output has no trailing line feed, so three lines split into exactly three parts; a final
    // "\n" would add an empty fourth part and fail the size check.
    const QStringList lines = run.out.split('\n');
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_EQ(lines[0], "Hello World");
    // The Chinese model may set spaces between ideographs; the client removes them.
    EXPECT_EQ(QString(lines[1]).remove(' '), "今天天气很好");
    EXPECT_EQ(lines[2], "Meeting at 10");
}

TEST(OcrTool, TwoColumnsAreReadLineByLineAcross)
{
    QTemporaryDir dir;
    // The right column starts 30 px (10 %) lower than the left one.
    const QString image = renderImage(dir, {900, 300},
                                      {{"Alpha one", {20, 40}}, {"Gamma three", {20, 160}},
                                       {"Beta two", {520, 100}}, {"Delta four", {520, 220}}});
    const ToolRun run = runTool({image});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Alpha one\nBeta two\nGamma three\nDelta four");
}

TEST(OcrTool, AnImageWithoutTextGivesNothingAndSucceeds)
{
    QTemporaryDir dir;
    // An empty list draws nothing, and success means an empty output, not even a line feed.
    const ToolRun run = runTool({renderImage(dir, {300, 120}, {})});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST(OcrTool, ErrorsExitWithTheirCodeAndOneLine)
{
    QTemporaryDir dir;
    // The name ends in .png, but the contents are text; like the empty file and the directory, it
    // must give code 3.
    QFile notImage(dir.filePath("notes.png"));
    ASSERT_TRUE(notImage.open(QIODevice::WriteOnly));
    notImage.write("this is not a picture\n");
    notImage.close();
    QFile empty(dir.filePath("empty.png"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    struct Case {
        QStringList arguments;
        int exitCode;
        const char *message;
    };
    const Case cases[] = {
        {{}, 2, "missing image path\n"},
        {{dir.filePath("absent.png")}, 3, "cannot load image\n"},
        {{notImage.fileName()}, 3, "cannot load image\n"},
        {{empty.fileName()}, 3, "cannot load image\n"},
        {{dir.path()}, 3, "cannot load image\n"},
    };
    for (const Case &c : cases) {
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, c.message) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.out, "");
    }
}

TEST(OcrTool, WithoutRecognitionDataItFailsWithCodeFour)
{
    QTemporaryDir dir;
    const QString image = renderImage(dir, {300, 80}, {{"Hello", {10, 10}}});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TESSDATA_PREFIX tells Tesseract where its language data lives; pointing it at a directory
    // that does not exist makes recognition fail.
    environment.insert("TESSDATA_PREFIX", dir.filePath("no-tessdata"));
    const ToolRun run = runTool({image}, environment);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_TRUE(run.err.startsWith("ocr failed: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith('\n'));
    // Exactly one line feed, together with the check above, means the message is a single line.
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
}
