/*
 * Downloads an installer a manifest announced: a hidden part file beside the target receives the
 * body while it is hashed, then SHA-256 and size are checked against the announcement and the file
 * is renamed into place and handed to the environment's opener. The free functions vet the
 * protocol, name and source and claim the single download slot; Transfer runs one request in a
 * local event loop where readyRead, a 100 ms cancel timer and the closing pass share m_error, the
 * first error recorded winning.
 */
#include "services/update/update_downloader.h"

#include "services/update/download_progress.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <memory>

namespace ovix {

namespace {

// Answered as the error for a cancel or quit, whichever check sees the flag first.
const QString kCancelled = QStringLiteral("CANCELLED");

UpdateDownloadResult failure(QString text)
{
    return {false, std::move(text)};
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// One download from the first byte to the renamed installer; lives on the calling thread.
class Transfer {
public:
    Transfer(UpdateDownloadState &state, const UpdateDownloadEnv &env, const UpdateDownloadState::Announcement &expected,
             const std::function<void(const QJsonObject &)> &progress)
        : m_state(state), m_env(env), m_expected(expected.installer), m_progress(progress)
    {
    }

    UpdateDownloadResult run(const QString &url, const QString &folder, const QString &name)
    {
        // The part file sits in the same folder as the target, so the final rename stays on one
        // file system; a leftover from an earlier run is removed first.
        m_target = QDir(folder).filePath(name);
        m_part.setFileName(QDir(folder).filePath(QLatin1Char('.') + name + QStringLiteral(".part")));
        QFile::remove(m_part.fileName());

        QNetworkAccessManager network;
        QNetworkRequest request{QUrl(url)};
        request.setRawHeader("Accept", "application/octet-stream");
        request.setTransferTimeout(int(m_env.timeout.count()));
        // Redirects are followed only when they do not go from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QEventLoop loop;
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] { readChunks(*reply); });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A stalled connection sends no chunk to notice the cancellation at; look every tenth of a second.
        QTimer cancelWatch;
        QObject::connect(&cancelWatch, &QTimer::timeout, &loop, [&] {
            if (m_state.cancel.load() || m_state.quitting.load())
                fail(*reply, kCancelled);
        });
        cancelWatch.start(100);
        // The loop runs only while the reply is unfinished; either way the checks below read its
        // final state.
        if (!reply->isFinished())
            loop.exec();
        cancelWatch.stop();

        // With no error yet, a network error that is not an HTTP status becomes the error, worded
        // by whether the part file was opened; otherwise data left after the last readyRead is
        // consumed, which also opens the file for an empty body.
        if (m_error.isEmpty()) {
            if (reply->error() != QNetworkReply::NoError && !httpFailed(*reply))
                m_error = (m_opened ? QStringLiteral("下载中断：") : QStringLiteral("下载更新失败："))
                          + reply->errorString();
            else if (!httpFailed(*reply))
                readChunks(*reply);
        }
        // Any recorded error, CANCELLED included, discards the part file.
        if (!m_error.isEmpty()) {
            discardPart();
            return failure(m_error);
        }
        return finish();
    }

private:
    static int status(QNetworkReply &reply)
    {
        return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // Answers true (and records the error) for a status of 400 or above.
    bool httpFailed(QNetworkReply &reply)
    {
        if (status(reply) < 400)
            return false;
        // The first error stays: a cancellation or write failure recorded earlier is not replaced.
        if (m_error.isEmpty())
            m_error = QStringLiteral("更新服务器返回错误：HTTP %1 %2")
                          .arg(status(reply))
                          .arg(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        return true;
    }

    void fail(QNetworkReply &reply, const QString &error)
    {
        if (m_error.isEmpty())
            m_error = error;
        // Aborting ends the reply, whose finished signal then quits the event loop.
        reply.abort();
    }

    bool open(QNetworkReply &reply)
    {
        // Runs once: the first chunk reads the total from Content-Length, 0 when absent, and
        // creates the part file.
        if (m_opened)
            return true;
        const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
        m_total = length.isValid() ? length.toULongLong() : 0;
        // NewOnly refuses an existing file, so a part file that could not be removed earlier fails
        // the download here.
        if (!m_part.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            fail(reply, QStringLiteral("创建更新文件失败：") + m_part.errorString());
            return false;
        }
        m_opened = true;
        m_progress(progressEvent(0, m_total, 0));
        return true;
    }

    void readChunks(QNetworkReply &reply)
    {
        if (!m_error.isEmpty())
            return;
        if (httpFailed(reply)) {
            reply.abort();
            return;
        }
        if (!open(reply))
            return;
        while (reply.bytesAvailable() > 0) {
            // Reads at most 256 KiB at a time so the cancel flags are checked between pieces.
            const QByteArray chunk = reply.read(256 * 1024);
            if (m_state.cancel.load() || m_state.quitting.load()) {
                fail(reply, kCancelled);
                return;
            }
            if (m_part.write(chunk) != chunk.size()) {
                fail(reply, QStringLiteral("写入更新文件失败：") + m_part.errorString());
                return;
            }
            m_hash.addData(chunk);
            m_downloaded += quint64(chunk.size());
            // A known announced size stops the download as soon as it is passed, e.g. 1001 bytes
            // against 1000.
            if (m_expected.size && m_downloaded > *m_expected.size) {
                fail(reply, QStringLiteral("更新包校验失败：大小超过更新清单所写的 %1 字节").arg(*m_expected.size));
                return;
            }
            // Without Content-Length the total is 0 and so is the percent; the throttle still
            // passes an event every 150 ms.
            const quint8 percent = downloadPercent(m_downloaded, m_total);
            if (m_throttle.shouldEmit(percent, ProgressThrottle::Clock::now()))
                m_progress(progressEvent(m_downloaded, m_total, percent));
        }
    }

    void discardPart()
    {
        if (m_part.isOpen())
            m_part.close();
        QFile::remove(m_part.fileName());
    }

    UpdateDownloadResult finish()
    {
        if (!m_part.flush()) {
            const QString error = m_part.errorString();
            discardPart();
            return failure(QStringLiteral("保存更新文件失败：") + error);
        }
        m_part.close();
        // A cancel raised after the last chunk still stops the download before the installer is
        // verified or opened.
        if (m_state.cancel.load() || m_state.quitting.load()) {
            discardPart();
            return failure(kCancelled);
        }
        // Nothing that was not announced gets opened: the checksum (and size) must match the manifest's.
        const QByteArray digest = m_hash.result().toHex();
        // The size check applies only when the manifest gave a size; the digest must match in
        // every case.
        if (digest != m_expected.sha256 || (m_expected.size && *m_expected.size != m_downloaded)) {
            discardPart();
            return failure(QStringLiteral("更新包校验失败：内容与更新清单不一致（SHA-256 %1）").arg(QString::fromLatin1(digest)));
        }
        // An older installer of the same name is removed first, since rename does not replace an
        // existing file.
        if (QFileInfo::exists(m_target) && !QFile::remove(m_target))
            return failure(QStringLiteral("覆盖旧更新包失败：无法删除 ") + m_target);
        if (!QFile::rename(m_part.fileName(), m_target))
            return failure(QStringLiteral("保存更新包失败：") + m_part.errorString());

        // The final event reports 100 percent, using the received count as total when none was
        // announced.
        m_progress(progressEvent(m_downloaded, m_total ? m_total : m_downloaded, 100));
        const QString error = m_env.openFile(m_target);
        if (!error.isEmpty())
            return failure(QStringLiteral("下载完成，但打开安装包失败：%1；文件位置：%2").arg(error, m_target));
        return {true, m_target};
    }

    UpdateDownloadState &m_state;
    const UpdateDownloadEnv &m_env;
    AnnouncedInstaller m_expected;
    const std::function<void(const QJsonObject &)> &m_progress;
    QString m_target;
    QFile m_part;
    bool m_opened = false;
    quint64 m_total = 0;
    quint64 m_downloaded = 0;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    ProgressThrottle m_throttle{ProgressThrottle::Clock::now()};
    QString m_error;
};

} // namespace

// Keeps only the part after the last slash, e.g. a/b/setup.exe gives setup.exe; blank, . or ..
// fall back to a fixed name.
QString installerFileName(const QString &fileName)
{
    const QString last = fileName.section(QLatin1Char('/'), -1);
    if (last.trimmed().isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return QStringLiteral("ovix-update.bin");
    return last;
}

QString checkInstallerFileName(const QString &fileName)
{
    for (const QChar c : fileName) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("文件名不能包含控制字符（U+%1）").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    // The hidden part file adds a dot and ".part" to the name; most file systems take 255 bytes.
    if (installerFileName(fileName).toUtf8().size() > 200)
        return QStringLiteral("文件名过长");
    return {};
}

QString checkInstallerSource(const QString &url, const std::optional<UpdateDownloadState::Announcement> &announced)
{
    // Only URLs that a manifest announced during a check may be downloaded.
    if (!announced)
        return QStringLiteral("更新地址不在更新清单中，请先检查更新");
    if (announced->installer.sha256.isEmpty())
        return QStringLiteral("更新清单没有给出安装包的 SHA-256 校验值，不能下载");
    const QUrl parsed(url);
    // Plain http is allowed only from the manifest's own scheme, host and port.
    if (parsed.scheme() != QLatin1String("https") && !sameOrigin(parsed, announced->manifestUrl))
        return QStringLiteral("安装包必须通过 https 或从更新服务器下载");
    return {};
}

UpdateDownloadResult downloadUpdate(const QString &url, const QString &fileName, UpdateDownloadState &state,
                                    const UpdateDownloadEnv &env,
                                    const std::function<void(const QJsonObject &)> &progress)
{
    // These checks come before the download slot is claimed, so a refused request never holds it.
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        return failure(QStringLiteral("更新地址协议无效"));
    if (const QString refused = checkInstallerFileName(fileName); !refused.isEmpty())
        return failure(refused);
    const auto announced = state.announced(url);
    if (const QString refused = checkInstallerSource(url, announced); !refused.isEmpty())
        return failure(refused);
    // exchange claims the slot atomically: the second of two concurrent calls sees true and is
    // refused.
    if (state.downloading.exchange(true))
        return failure(QStringLiteral("已有更新包正在下载"));
    state.cancel.store(false);
    struct Release {
        std::atomic<bool> &flag;
        ~Release() { flag.store(false); }
    } release{state.downloading};

    QString downloads;
    if (const QString error = env.downloadsFolder(downloads); !error.isEmpty())
        return failure(QStringLiteral("获取下载目录失败：") + error);
    const QString folder = QDir(downloads).filePath(QStringLiteral("ovix-updates"));
    if (!QDir().mkpath(folder))
        return failure(QStringLiteral("创建下载目录失败：无法创建 ") + folder);

    Transfer transfer(state, env, *announced, progress);
    return transfer.run(url, folder, installerFileName(fileName));
}

} // namespace ovix
