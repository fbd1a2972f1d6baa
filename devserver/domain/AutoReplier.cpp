/*
 * Drives the demo's scripted replies. The constructor watches delivery, and each chat message
 * whose owner is the replier's account schedules three timed steps through MessageService: a read
 * receipt, a typing notice, then a text reply. Robot mentions get one HTML reply in the same way.
 * Each timed step catches and logs its own exception, so a failed send does not escape into the
 * event loop. The replier's id is looked up by its fixed phone number on every use.
 */
#include "domain/AutoReplier.h"

#include "domain/Delivery.h"
#include "domain/MessageService.h"
#include "push/Codes.h"
#include "store/Database.h"

#include <QTextStream>
#include <QTimer>
#include <exception>

namespace ovix {

namespace {

void logFailure(const char *what, const std::exception &error)
{
    QTextStream(stderr) << "auto-reply: " << what << " failed: " << error.what() << Qt::endl;
}

} // namespace

QString replyText(const QString &format, const QString &content)
{
    // Built once. It maps each non-text format number, as a string, to the word used in the reply;
    // unlisted formats fall back to 消息.
    static const QHash<QString, QString> kinds = [] {
        const QList<QPair<int, const char *>> names = {
            {formats::Picture, "图片"},     {formats::Voice, "语音"},   {formats::Video, "视频"},
            {formats::File, "文件"},        {formats::Location, "位置"}, {formats::Link, "链接"},
            {formats::ContactCard, "名片"}, {formats::Sticker, "表情"}, {formats::ServiceAccountCard, "服务号名片"}};
        QHash<QString, QString> byText;
        for (const auto &[format, name] : names)
            byText.insert(QString::number(format), QString::fromUtf8(name));
        return byText;
    }();
    if (format == QString::number(formats::Text)) {
        QString text = content.simplified();
        // Whitespace is collapsed first. For example, a 150-character text becomes its first 100
        // characters plus an ellipsis.
        if (text.size() > 100)
            text = text.left(100) + QStringLiteral("…");
        return QStringLiteral("我收到啦：「%1」{微笑}").arg(text);
    }
    return QStringLiteral("收到你的[%1]啦 {赞}").arg(kinds.value(format, QStringLiteral("消息")));
}

AutoReplier::AutoReplier(Database &db, Delivery &delivery, MessageService &messages, int delayMs, QObject *parent)
    : QObject(parent), m_db(db), m_messages(messages), m_delayMs(delayMs)
{
    delivery.observe([this](qint64 owner, const PushRecord &record) {
        // Only chat messages that delivery reports for the replier's own account are answered;
        // every other record is ignored.
        if (record.action != actions::ChatMessage || owner != replierId())
            return;
        answer(record.sender.toLongLong(), record.id, record.format, record.content);
    });
}

qint64 AutoReplier::replierId()
{
    return m_db.scalar(QStringLiteral("SELECT id FROM users WHERE telephone = ?"), {QString::fromLatin1(phone)})
        .toLongLong();
}

void AutoReplier::answer(qint64 peer, qint64 messageId, const QString &format, const QString &content)
{
    const qint64 me = replierId();
    // With the default 1200 ms delay, the receipt comes after 300 ms, typing after 600 ms and the
    // reply after 1200 ms. The timers use this object as context, so they never fire after it is
    // destroyed.
    QTimer::singleShot(m_delayMs / 4, this, [this, me, peer, messageId] {
        try {
            m_messages.reportRead(me, peer, {messageId});
        } catch (const std::exception &error) {
            logFailure("read receipt", error);
        }
    });
    QTimer::singleShot(m_delayMs / 2, this, [this, me, peer] {
        try {
            m_messages.typing(me, peer);
        } catch (const std::exception &error) {
            logFailure("typing notice", error);
        }
    });
    // The reply text is computed now, so the timer lambda captures only the finished string.
    const QString text = replyText(format, content);
    QTimer::singleShot(m_delayMs, this, [this, me, peer, text] {
        try {
            m_messages.sendToUser(me, peer, Draft{text, QString::number(formats::Text), QString(), 0});
        } catch (const std::exception &error) {
            logFailure("reply", error);
        }
    });
}

void AutoReplier::robotMentioned(qint64 robotId, const QString &content)
{
    // The mention is capped at 200 characters after whitespace is collapsed, and escaped before
    // going into the HTML so its content adds no markup. An empty mention shows （空）.
    QString text = content.simplified().left(200).toHtmlEscaped();
    const QString html = QStringLiteral("<div>🤖 收到指令：<b>%1</b></div><div>我是群助手，可以帮大家记录待办、提醒开会。</div>")
                             .arg(text.isEmpty() ? QStringLiteral("（空）") : text);
    // This reply waits half the delay, while the one-to-one reply waits the full delay.
    QTimer::singleShot(m_delayMs / 2, this, [this, robotId, html] {
        try {
            m_messages.sendRobotReply(robotId, html);
        } catch (const std::exception &error) {
            logFailure("robot reply", error);
        }
    });
}

} // namespace ovix
