/*
 * Converts between push records or request/reply structs and the frames sent over the WebSocket:
 * one type byte followed by the serialized protobuf message. Encoders fill the generated message
 * field by field and pass it through framed; decoders check the type byte and parse the rest with
 * parseBody, copying fields back. Strings cross in UTF-8 through utf8 and text.
 */
#include "push/Frames.h"

#include "push.pb.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

namespace ovix::frames {
namespace model = com::harlume::plat::sdk::web::model;

namespace {

QByteArray framed(FrameType type, const std::string &body)
{
    QByteArray frame;
    // Room for the body plus the leading type byte.
    frame.reserve(int(body.size()) + 1);
    frame.append(char(type));
    frame.append(body.data(), qsizetype(body.size()));
    return frame;
}

// toStdString and fromStdString convert through UTF-8, so non-ASCII text survives the protobuf
// string fields.
std::string utf8(const QString &text) { return text.toStdString(); }
QString text(const std::string &bytes) { return QString::fromStdString(bytes); }

template <typename Proto>
std::optional<Proto> parseBody(const QByteArray &frame, FrameType expected)
{
    // An empty frame or a different type byte fails before any parsing; the body is everything
    // after byte 0.
    if (frame.isEmpty() || quint8(frame.at(0)) != quint8(expected))
        return std::nullopt;
    Proto proto;
    if (!proto.ParseFromArray(frame.constData() + 1, int(frame.size() - 1)))
        return std::nullopt;
    return proto;
}

} // namespace

// Ping is the lone type byte 1 with no body.
QByteArray ping() { return QByteArray(1, char(FrameType::Ping)); }

// Pong is type byte 0 then the four bytes of pongBody, five bytes in all.
QByteArray pong() { return QByteArray(1, char(FrameType::Pong)) + pongBody; }

QByteArray message(const PushRecord &record)
{
    model::Message m;
    m.set_id(record.id);
    m.set_action(utf8(record.action));
    m.set_content(utf8(record.content));
    m.set_sender(utf8(record.sender));
    m.set_receiver(utf8(record.receiver));
    m.set_extra(utf8(record.extra));
    m.set_title(utf8(record.title));
    m.set_format(utf8(record.format));
    m.set_timestamp(record.timestamp);
    return framed(FrameType::Message, m.SerializeAsString());
}

QByteArray sentBody(const SentRequest &request)
{
    model::SentBody s;
    s.set_key(utf8(request.key));
    s.set_timestamp(request.timestamp);
    for (auto it = request.data.cbegin(); it != request.data.cend(); ++it)
        (*s.mutable_data())[utf8(it.key())] = utf8(it.value());
    // Deterministic output writes map entries in key order, as the client does.
    std::string body;
    {
        google::protobuf::io::StringOutputStream stream(&body);
        google::protobuf::io::CodedOutputStream coded(&stream);
        coded.SetSerializationDeterministic(true);
        s.SerializeToCodedStream(&coded);
    }
    return framed(FrameType::SentBody, body);
}

QByteArray replyBody(const Reply &reply)
{
    model::ReplyBody r;
    r.set_key(utf8(reply.key));
    r.set_code(utf8(reply.code));
    r.set_message(utf8(reply.message));
    r.set_timestamp(reply.timestamp);
    // Serialized without deterministic mode, so the order of the map entries is left to the
    // protobuf library.
    for (auto it = reply.data.cbegin(); it != reply.data.cend(); ++it)
        (*r.mutable_data())[utf8(it.key())] = utf8(it.value());
    return framed(FrameType::ReplyBody, r.SerializeAsString());
}

std::optional<FrameType> typeOf(const QByteArray &frame)
{
    // Bytes above 4, the value of ReplyBody, are unknown; 0 to 4 map straight to their FrameType,
    // so byte 3 is SentBody.
    if (frame.isEmpty() || quint8(frame.at(0)) > quint8(FrameType::ReplyBody))
        return std::nullopt;
    return FrameType(quint8(frame.at(0)));
}

std::optional<PushRecord> decodeMessage(const QByteArray &frame)
{
    auto m = parseBody<model::Message>(frame, FrameType::Message);
    if (!m)
        return std::nullopt;
    // Positional initialisation follows PushRecord's field order: id, action, content, sender,
    // receiver, extra, title, format, timestamp.
    return PushRecord{m->id(), text(m->action()), text(m->content()), text(m->sender()),
                      text(m->receiver()), text(m->extra()), text(m->title()), text(m->format()),
                      m->timestamp()};
}

std::optional<SentRequest> decodeSentBody(const QByteArray &frame)
{
    auto s = parseBody<model::SentBody>(frame, FrameType::SentBody);
    if (!s)
        return std::nullopt;
    SentRequest request{text(s->key()), s->timestamp(), {}};
    // Map entries land in a QMap, which keeps them sorted by key.
    for (const auto &[key, value] : s->data())
        request.data.insert(text(key), text(value));
    return request;
}

std::optional<Reply> decodeReplyBody(const QByteArray &frame)
{
    auto r = parseBody<model::ReplyBody>(frame, FrameType::ReplyBody);
    if (!r)
        return std::nullopt;
    Reply reply{text(r->key()), text(r->code()), text(r->message()), r->timestamp(), {}};
    for (const auto &[key, value] : r->data())
        reply.data.insert(text(key), text(value));
    return reply;
}

} // namespace ovix::frames
