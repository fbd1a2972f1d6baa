/*
 * Tests recognizeTextBlocking using small shell scripts as the recognition tool. Each call decodes
 * the base64 input into a file in the configured directory, writes the tool there, runs it on that
 * file within a time limit, and turns its exit status, standard output and standard error into a
 * TextRecognition. Every case also requires the directory to be empty afterwards. The last test
 * goes through the command table with the embedded tool and a rendered image, and pumps the event
 * loop until the reply comes.
 */
#include "commands/command_table.h"
#include "commands/ocr_commands.h"
#include "services/ocr/text_recognizer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using namespace ovix;

namespace {

// A stand-in for the recognition tool: a shell script, written and run exactly like the real one.
TextRecognizerConfig fakeTool(const QTemporaryDir &dir, const QByteArray &script, int timeoutMs = 20000)
{
    // The three fields are the tool's bytes with a shell header, the directory that receives the
    // files, and the time limit in milliseconds.
    return {QByteArray("#!/bin/sh\n") + script + '\n', dir.path(), timeoutMs};
}

QStringList leftovers(const QTemporaryDir &dir)
{
    // Hidden and system entries are listed too, so a dot-file left behind would also fail the
    // emptiness checks.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

TEST(TextRecognizer, TheToolGetsTheDecodedBytesAndItsTrimmedOutputIsTheText)
{
    QTemporaryDir dir;
    // Surrounding white space and a trailing line feed are part of what pages send.
    const TextRecognition result = recognizeTextBlocking("  " + base64("  picture bytes\n") + "\n",
                                                         fakeTool(dir, R"(cat "$1"; printf '\n')"));
    // The script prints its input file ($1) and then a line feed, so the expected text shows both
    // the base64 decoding and the trimming of white space.
    EXPECT_TRUE(result.ok) << result.text.toStdString();
    EXPECT_EQ(result.text, "picture bytes");
    EXPECT_EQ(leftovers(dir), QStringList());
}

TEST(TextRecognizer, WhatTheToolDoesDecidesTheAnswerAndNoFileRemains)
{
    struct Case {
        const char *script;
        bool ok;
        QString text;
    };
    // A zero exit gives ok with trimmed standard output, and invalid UTF-8 becomes U+FFFD. A
    // nonzero exit gives the trimmed standard error, or a fixed failure text when that is blank. A
    // death by signal also gives the fixed text, even if the tool printed something.
    const Case cases[] = {
        {R"(printf '  line one\nline two \n')", true, "line one\nline two"},
        {"exit 0", true, ""},
        {"cat", true, ""}, // standard input is the null device, so this returns at once
        {R"(printf 'bad \377 bytes')", true, QString("bad ") + QChar(0xFFFD) + " bytes"},
        {R"(printf 'cannot load image\n' >&2; exit 3)", false, "cannot load image"},
        {R"(printf 'partial'; printf '  \n' >&2; exit 4)", false, "文字识别失败"},
        {"exit 5", false, "文字识别失败"},
        {"kill -SEGV $$", false, "文字识别失败"},
    };
    for (const Case &c : cases) {
        // Each case gets its own directory, so leftovers from one case cannot be blamed on
        // another.
        QTemporaryDir dir;
        const TextRecognition result = recognizeTextBlocking(base64("png"), fakeTool(dir, c.script));
        EXPECT_EQ(result.ok, c.ok) << c.script;
        EXPECT_EQ(result.text, c.text) << c.script;
        EXPECT_EQ(leftovers(dir), QStringList()) << c.script;
    }
}

TEST(TextRecognizer, OverlappingRequestsKeepTheirFilesApart)
{
    QTemporaryDir dir;
    // The sleep keeps all six runs alive together, so two runs sharing a file name would read each
    // other's bytes.
    const TextRecognizerConfig config = fakeTool(dir, R"(sleep 0.2; cat "$1")");
    QList<QThread *> threads;
    QStringList answers(6);
    for (int i = 0; i < answers.size(); ++i) {
        // Each thread writes only its own entry of answers, chosen by i. The list is sized before
        // any thread starts, so no lock is needed.
        threads << QThread::create([&, i] {
            const TextRecognition result = recognizeTextBlocking(base64(QByteArray::number(i)), config);
            answers[i] = result.ok ? result.text : "failed: " + result.text;
        });
        threads.last()->start();
    }
    for (QThread *thread : threads) {
        // Each thread is waited on before it is deleted, because destroying a QThread that is
        // still running aborts the program.
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(answers, (QStringList{"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(leftovers(dir), QStringList());
}

TEST(TextRecognizer, AToolThatHangsIsKilledAtTheLimit)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    QElapsedTimer clock;
    clock.start();
    const TextRecognition result = recognizeTextBlocking(
        base64("png"), fakeTool(dir, QByteArray("echo $$ > ") + pidFile.toUtf8() + "; exec sleep 30", 300));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, "文字识别超时");
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    // Signal 0 only probes whether the process exists; a nonzero result is taken to mean the
    // process is gone.
    EXPECT_NE(::kill(pid_t(pid.readAll().trimmed().toInt()), 0), 0) << "the tool still runs";
    // The pid file belongs to the test, so it is removed before the emptiness check.
    pid.remove();
    EXPECT_EQ(leftovers(dir), QStringList());
}

TEST(TextRecognizer, BadDataOrAToolThatCannotStartFailsWithItsPrefix)
{
    struct Case {
        QString data;
        QByteArray toolBytes;
        QString prefix;
    };
    const QByteArray script = "#!/bin/sh\nexit 0\n";
    // The first three inputs are a data URL, base64 with an illegal character, and non-Latin text;
    // all three are refused while decoding. The last one decodes, but its tool bytes have no shell
    // header, so the tool cannot be started.
    const Case cases[] = {
        {"data:image/png;base64," + base64("png"), script, "图片数据无效："},
        {"cG5n!", script, "图片数据无效："},
        {"图片", script, "图片数据无效："},
        {base64("png"), "not a program", "启动文字识别失败："},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const TextRecognition result = recognizeTextBlocking(c.data, {c.toolBytes, dir.path(), 20000});
        EXPECT_FALSE(result.ok) << c.data.toStdString();
        EXPECT_TRUE(result.text.startsWith(c.prefix)) << result.text.toStdString();
        // The message must carry some detail after the prefix.
        EXPECT_GT(result.text.size(), c.prefix.size()) << "the prefix alone says too little";
        EXPECT_EQ(leftovers(dir), QStringList());
    }
}

TEST(TextRecognizer, ADirectoryThatCannotTakeTheToolFailsBeforeAnythingRuns)
{
    QTemporaryDir dir;
    // The directory does not exist, so writing the tool fails with a prefix of its own, and no
    // tool is run.
    const TextRecognition result =
        recognizeTextBlocking(base64("png"), {"#!/bin/sh\n", dir.filePath("missing"), 20000});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.text.startsWith("释放 OCR 组件失败：")) << result.text.toStdString();
}

namespace {

// Dispatches recognize_text, then processes events and sleeps 5 ms between passes until the
// callback sets answer or 60 s have passed. If no answer arrives, it returns a failure so the test
// reports an error instead of hanging.
CommandOutcome callAndWait(CommandTable &table, const QJsonObject &args)
{
    std::optional<CommandOutcome> answer;
    QObject context;
    table.dispatch("recognize_text", args, {"main", QUrl("ovix://app/"), {}}, &context,
                   [&](const CommandOutcome &outcome) { answer = outcome; });
    QElapsedTimer clock;
    clock.start();
    while (!answer && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return answer.value_or(CommandOutcome::failure("no answer"));
}

QString renderedPng(const QString &text)
{
    // Draws black 30-pixel text on a white 520 by 90 image and returns the PNG as base64, the form
    // the command expects in its data argument.
    QImage image(520, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font("WenQuanYi Zen Hei");
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(20, 20, 480, 50), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return base64(png);
}

} // namespace

TEST(RecognizeTextCommand, TheEmbeddedToolReadsARenderedImageAndArgumentsAreChecked)
{
    QTemporaryDir dir;
    TextRecognizerConfig config = TextRecognizerConfig::embedded();
    // An empty tool means none was built into the binary, so the test stops here instead of
    // failing on every call.
    ASSERT_FALSE(config.toolBytes.isEmpty()) << "the tool is not compiled in";
    // The directory is pointed at the temporary one before the commands are added, so the
    // leftovers check sees the command's own files.
    config.directory = dir.path();
    CommandTable table;
    addOcrCommands(table, config);

    const CommandOutcome read = callAndWait(table, {{"data", renderedPng("Hello 世界")}});
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    // Spaces are removed before comparing, because the tool may space the words differently.
    EXPECT_EQ(read.value.toString().remove(' '), "Hello世界");
    EXPECT_EQ(leftovers(dir), QStringList());

    const CommandOutcome notImage = callAndWait(table, {{"data", base64("plain text")}});
    EXPECT_FALSE(notImage.ok);
    // Plain text is not an image, so the tool fails and its standard error line becomes the
    // command's error.
    EXPECT_EQ(notImage.error, "cannot load image");

    // A missing data key and a data value that is not a string both fail the argument check and
    // get the argument-error prefix.
    for (const QJsonObject &bad : {QJsonObject{}, QJsonObject{{"data", 42}}}) {
        const CommandOutcome outcome = callAndWait(table, bad);
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.error.startsWith("参数错误：")) << outcome.error.toStdString();
    }
}
