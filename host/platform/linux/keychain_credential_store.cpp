#include "platform/linux/keychain_credential_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace ovix {

namespace {

void runToEnd(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

QString errorText(const QKeychain::Job &job)
{
    const QString text = job.errorString();
    return text.isEmpty() ? QStringLiteral("系统密钥环不可用") : text;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, QString key)
    : m_service(std::move(service)), m_key(std::move(key))
{
}

QString KeychainCredentialStore::write(const QByteArray &data)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(m_key);
    job.setBinaryData(data);
    runToEnd(job);
    return job.error() == QKeychain::NoError ? QString() : errorText(job);
}

CredentialStore::ReadResult KeychainCredentialStore::read()
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(m_key);
    runToEnd(job);
    if (job.error() == QKeychain::EntryNotFound)
        return {};
    if (job.error() != QKeychain::NoError)
        return {errorText(job), std::nullopt};
    return {{}, job.binaryData()};
}

QString KeychainCredentialStore::remove()
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(m_key);
    runToEnd(job);
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
        return {};
    return errorText(job);
}

} // namespace ovix
