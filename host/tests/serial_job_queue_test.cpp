// The keyring's jobs run one at a time on one thread, and every caller gets exactly one answer in bounded time,
// however the service behaves.
#include "platform/serial_job_queue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

using namespace ovix;
using namespace std::chrono_literals;

namespace {

// Answers collected from the queue's thread.
struct Answers {
    QMutex mutex;
    QStringList texts;
    std::set<Qt::HANDLE> jobThreads;

    void add(const QString &text)
    {
        QMutexLocker lock(&mutex);
        texts << text;
    }
    qsizetype size()
    {
        QMutexLocker lock(&mutex);
        return texts.size();
    }
    bool waitFor(qsizetype count, int ms = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (size() < count && clock.elapsed() < ms)
            QThread::msleep(5);
        return size() >= count;
    }
};

// A job that answers `text` after `delayMs` (from a timer on the job's thread), or never when negative.
SerialJobQueue::Start<QString> job(Answers &answers, QString text, int delayMs, QAtomicInt *running = nullptr,
                                   QAtomicInt *overlapped = nullptr)
{
    return [&answers, text, delayMs, running, overlapped](std::function<void(QString)> finish) {
        {
            QMutexLocker lock(&answers.mutex);
            answers.jobThreads.insert(QThread::currentThreadId());
        }
        if (running && running->fetchAndAddOrdered(1) > 0 && overlapped)
            overlapped->storeRelaxed(1);
        if (delayMs < 0)
            return;
        QTimer::singleShot(delayMs, [finish, text, running] {
            if (running)
                running->fetchAndSubOrdered(1);
            finish(text);
        });
    };
}

} // namespace

TEST(SerialJobQueue, RunsJobsInTurnOnOneThreadAndAnswersEachOnce)
{
    Answers answers;
    QAtomicInt running, overlapped;
    {
        SerialJobQueue queue(2s);
        // Submitted from several threads at once, as concurrent commands would.
        QList<QThread *> callers;
        for (int t = 0; t < 4; ++t) {
            callers << QThread::create([&, t] {
                for (int i = 0; i < 5; ++i)
                    queue.run<QString>(job(answers, QStringLiteral("%1-%2").arg(t).arg(i), 2, &running, &overlapped),
                                       QStringLiteral("timeout"), [&answers](const QString &a) { answers.add(a); });
            });
            callers.last()->start();
        }
        for (QThread *caller : callers) {
            caller->wait();
            delete caller;
        }
        ASSERT_TRUE(answers.waitFor(20));
    }
    EXPECT_EQ(answers.texts.size(), 20);
    EXPECT_FALSE(answers.texts.contains("timeout"));
    EXPECT_EQ(overlapped.loadRelaxed(), 0) << "two jobs ran at the same time";
    EXPECT_EQ(answers.jobThreads.size(), 1u);
    EXPECT_EQ(answers.jobThreads.count(QThread::currentThreadId()), 0u);
}

TEST(SerialJobQueue, ASilentJobTimesOutAndLaterJobsAreRefusedAtOnceUntilItEnds)
{
    Answers answers;
    SerialJobQueue queue(300ms);
    QElapsedTimer clock;
    clock.start();
    queue.run<QString>(job(answers, "late", 900), "timeout", [&](const QString &a) { answers.add(a); });
    queue.run<QString>(job(answers, "second", 0), "timeout", [&](const QString &a) { answers.add(a); });
    ASSERT_TRUE(answers.waitFor(2));
    EXPECT_EQ(answers.texts, (QStringList{"timeout", "timeout"}));
    EXPECT_LT(clock.elapsed(), 800) << "the second call waited behind the silent one";

    // Once the slow job has ended in the service, the queue takes work again; its late answer is dropped.
    QThread::msleep(900);
    queue.run<QString>(job(answers, "third", 0), "timeout", [&](const QString &a) { answers.add(a); });
    ASSERT_TRUE(answers.waitFor(3));
    QThread::msleep(50);
    EXPECT_EQ(answers.texts, (QStringList{"timeout", "timeout", "third"}));
}

TEST(SerialJobQueue, EndingAnswersEverythingStillWaitingAndDoesNotHang)
{
    Answers answers;
    QElapsedTimer clock;
    clock.start();
    {
        SerialJobQueue queue(60s);
        for (int i = 0; i < 3; ++i)
            queue.run<QString>(job(answers, "never", -1), "timeout", [&](const QString &a) { answers.add(a); });
        QThread::msleep(50);
    }
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(answers.texts, (QStringList{"timeout", "timeout", "timeout"}));
}
