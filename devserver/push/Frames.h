#pragma once
// Push frames: one type byte followed by a protobuf body (or the four "PONG" bytes).
#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace ovix {

enum class FrameType : quint8 { Pong = 0, Ping = 1, Message = 2, SentBody = 3, ReplyBody = 4 };

struct PushRecord {
    qint64 id = 0;
    QString action;
    QString content;
    QString sender;
    QString receiver;
    QString extra;
    QString title;
    QString format;
    qint64 timestamp = 0;
};

struct SentRequest {
    QString key;
    qint64 timestamp = 0;
    QMap<QString, QString> data;
};

struct Reply {
    QString key;
    QString code;
    QString message;
    qint64 timestamp = 0;
    QMap<QString, QString> data;
};

namespace frames {

inline const QByteArray pongBody = QByteArrayLiteral("PONG");

QByteArray ping();
QByteArray pong();
QByteArray message(const PushRecord &record);
QByteArray sentBody(const SentRequest &request);
QByteArray replyBody(const Reply &reply);

// Decoders answer nothing for a frame of another type or a body that does not parse.
std::optional<FrameType> typeOf(const QByteArray &frame);
std::optional<PushRecord> decodeMessage(const QByteArray &frame);
std::optional<SentRequest> decodeSentBody(const QByteArray &frame);
std::optional<Reply> decodeReplyBody(const QByteArray &frame);

} // namespace frames
} // namespace ovix
