/*
 * Runs each keyring operation as a QtKeychain job submitted through the store's serial job queue,
 * which supplies the no-answer result when a job overruns the time-out. Each operation builds its
 * job inside the queued function from copies of the service, key and data. It starts the job with
 * the plain-file fallback off and turns the job's error code into the caller's result: an error
 * text, or for reads the data or nullopt.
 */
#include "platform/linux/keychain_credential_store.h"

#include <qt6keychain/keychain.h>

namespace ovix {

namespace {

const QString kNoAnswer = QStringLiteral("系统密钥环没有响应");

QString errorText(const QKeychain::Job &job)
{
    const QString text = job.errorString();
    // A fixed text replaces an empty library message, so a failure never reaches the caller
    // looking like the empty success text.
    return text.isEmpty() ? QStringLiteral("系统密钥环不可用") : text;
}

// Starts `job` (deleting itself once finished) and hands it to `onFinished` when it is.
template <typename JobType, typename OnFinished>
void startJob(JobType *job, OnFinished onFinished)
{
    job->setInsecureFallback(false);
    // The job is the connection's context, so the slot goes away with the job.
    QObject::connect(job, &QKeychain::Job::finished, job, [job, onFinished] { onFinished(*job); });
    job->start();
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, QString key, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_key(std::move(key)), m_jobs(timeout)
{
}

void KeychainCredentialStore::write(const QByteArray &data, Done done)
{
    m_jobs.run<QString>(
        [service = m_service, key = m_key, data](std::function<void(QString)> finish) {
            auto *job = new QKeychain::WritePasswordJob(service);
            job->setKey(key);
            job->setBinaryData(data);
            startJob(job, [finish](const QKeychain::Job &j) {
                finish(j.error() == QKeychain::NoError ? QString() : errorText(j));
            });
        },
        kNoAnswer, std::move(done));
}

void KeychainCredentialStore::read(ReadDone done)
{
    m_jobs.run<ReadResult>(
        [service = m_service, key = m_key](std::function<void(ReadResult)> finish) {
            auto *job = new QKeychain::ReadPasswordJob(service);
            job->setKey(key);
            startJob(job, [finish, job](const QKeychain::Job &j) {
                // A missing entry is not an error: the result has no error text and nullopt data.
                if (j.error() == QKeychain::EntryNotFound)
                    finish({});
                else if (j.error() != QKeychain::NoError)
                    finish({errorText(j), std::nullopt});
                else
                    finish({{}, job->binaryData()});
            });
        },
        ReadResult{kNoAnswer, std::nullopt}, std::move(done));
}

void KeychainCredentialStore::remove(Done done)
{
    m_jobs.run<QString>(
        [service = m_service, key = m_key](std::function<void(QString)> finish) {
            auto *job = new QKeychain::DeletePasswordJob(service);
            job->setKey(key);
            startJob(job, [finish](const QKeychain::Job &j) {
                // EntryNotFound counts as success, which gives remove its rule that removing a
                // missing entry succeeds.
                const bool gone = j.error() == QKeychain::NoError || j.error() == QKeychain::EntryNotFound;
                finish(gone ? QString() : errorText(j));
            });
        },
        kNoAnswer, std::move(done));
}

} // namespace ovix
