#include "services/ocr/text_recognizer.h"

#include "platform/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace ovix {

namespace {

TextRecognition failure(const QString &text)
{
    return {false, text};
}

QString describe(QByteArray::Base64DecodingStatus status)
{
    switch (status) {
    case QByteArray::Base64DecodingStatus::IllegalCharacter: return QStringLiteral("包含非 Base64 字符");
    case QByteArray::Base64DecodingStatus::IllegalInputLength: return QStringLiteral("长度不是 4 的倍数");
    case QByteArray::Base64DecodingStatus::IllegalPadding: return QStringLiteral("填充不正确");
    case QByteArray::Base64DecodingStatus::Ok: break;
    }
    return {};
}

// Both names carry the process id and the time in nanoseconds, so overlapping requests never meet.
QString uniqueSuffix()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const long long nanoseconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
    return QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(nanoseconds);
}

QString decodeOutput(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).trimmed(); // invalid sequences become U+FFFD
}

struct TemporaryFiles {
    QString tool;
    QString image;
    ~TemporaryFiles()
    {
        for (const QString &path : {tool, image}) {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    }
};

} // namespace

TextRecognizerConfig TextRecognizerConfig::embedded()
{
    TextRecognizerConfig config;
    QFile tool(QStringLiteral(":/ocr/ovix-ocr-tool"));
    if (tool.open(QIODevice::ReadOnly))
        config.toolBytes = tool.readAll();
    return config;
}

TextRecognition recognizeTextBlocking(const QString &data, const TextRecognizerConfig &config)
{
    const auto decoded = QByteArray::fromBase64Encoding(data.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // A non-Latin-1 character turns into '?' above and is refused here like any other stray character.
    if (!decoded)
        return failure(QStringLiteral("图片数据无效：") + describe(decoded.decodingStatus));

    QString directory = config.directory;
    if (directory.isEmpty()) {
        QString error;
        directory = privateTempDir(&error);
        if (directory.isEmpty())
            return failure(QStringLiteral("释放 OCR 组件失败：") + error);
    }
    const QString suffix = uniqueSuffix();
    TemporaryFiles files;
    const QString toolPath = QDir(directory).filePath(QStringLiteral("ovix-im-ocr-helper-") + suffix);
    const QString imagePath = QDir(directory).filePath(QStringLiteral("ovix-im-ocr-image-%1.png").arg(suffix));

    QProcess tool;
    tool.setStandardInputFile(QProcess::nullDevice());
    {
        // A tool written while another request forks would be held open for writing in that child until it
        // execs, and starting it would fail with "text file busy": writing and starting take turns.
        static QMutex turn;
        QMutexLocker lock(&turn);
        if (const QString error = writeNewFile(toolPath, config.toolBytes, NewFileUse::Program); !error.isEmpty())
            return failure(QStringLiteral("释放 OCR 组件失败：") + error);
        files.tool = toolPath;
        if (const QString error = makeRunnable(toolPath); !error.isEmpty())
            return failure(QStringLiteral("设置 OCR 组件权限失败：") + error);
        if (const QString error = writeNewFile(imagePath, *decoded, NewFileUse::Data); !error.isEmpty())
            return failure(QStringLiteral("写入截图失败：") + error);
        files.image = imagePath;
        // Other parts of the host start programs too; a start that meets one of their forks gets a retry.
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            if (attempt > 0)
                QThread::msleep(50);
            tool.start(toolPath, {imagePath});
            started = tool.waitForStarted();
        }
        if (!started)
            return failure(QStringLiteral("启动文字识别失败：") + tool.errorString());
    }

    // QProcess keeps draining both pipes while it waits, so a talkative tool cannot stall on a full pipe.
    if (!tool.waitForFinished(config.timeoutMs) && tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished(-1);
        return failure(QStringLiteral("文字识别超时"));
    }

    const QByteArray out = tool.readAllStandardOutput();
    const QByteArray err = tool.readAllStandardError();
    if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
        return {true, decodeOutput(out)};
    const QString message = decodeOutput(err);
    return failure(message.isEmpty() ? QStringLiteral("文字识别失败") : message);
}

} // namespace ovix
