// Frame layout and protobuf bodies, with the byte vectors the client relies on.
#include "push/Frames.h"

#include <gtest/gtest.h>

using namespace ovix;

namespace {
// Builds a byte array from integer literals so frames can be written byte by byte; each value
// keeps only its low byte as a char.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}
} // namespace

TEST(Frames, HeartbeatBytes)
{
    // Heartbeats are fixed byte strings whose first byte is the frame type, 0 for pong and 1 for
    // ping; ping carries nothing after it.
    EXPECT_EQ(frames::pong(), bytes({0x00, 0x50, 0x4F, 0x4E, 0x47}));
    EXPECT_EQ(frames::ping(), bytes({0x01}));
}

TEST(Frames, DefaultMessageIsTheSingleTypeByte)
{
    // A default record encodes to the type byte alone, so fields holding zero or empty values are
    // not written; decoding that bare byte must give back zeros and empty strings.
    EXPECT_EQ(frames::message(PushRecord{}), bytes({0x02}));
    const auto decoded = frames::decodeMessage(bytes({0x02}));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->id, 0);
    EXPECT_EQ(decoded->timestamp, 0);
    EXPECT_TRUE(decoded->action.isEmpty() && decoded->content.isEmpty() && decoded->title.isEmpty());
}

TEST(Frames, RemoveTagRequestBytes)
{
    const QByteArray frame = frames::sentBody(SentRequest{"client_remove_tag", 0, {}});
    // In protobuf wire format 0x0A is field 1 as length-delimited (1×8+2), and 0x11 is 17, the
    // length of the action name; a zero timestamp and an empty map add no bytes.
    EXPECT_EQ(frame, bytes({0x03, 0x0A, 0x11}) + QByteArray("client_remove_tag"));
}

TEST(Frames, BindRequestWritesMapEntriesInKeyOrder)
{
    SentRequest bind{"client_bind", 1700000000000,
                     {{"uid", "10001"}, {"channel", "web"}, {"appVersion", "3.2.0"}, {"osVersion", "102"},
                      {"packageName", "com.harlume.plat"}, {"deviceId", "d"}, {"deviceName", "Chrome"},
                      {"language", "zh-CN"}}};
    const QByteArray frame = frames::sentBody(bind);
    // Starting at -1 makes a key that indexOf cannot find fail too, since -1 is not greater than
    // -1.
    qsizetype last = -1;
    for (const char *key : {"appVersion", "channel", "deviceId", "deviceName", "language", "osVersion",
                            "packageName", "uid"}) {
        const qsizetype at = frame.indexOf(key);
        EXPECT_GT(at, last) << key;
        last = at;
    }
    const auto decoded = frames::decodeSentBody(frame);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->data, bind.data);
    EXPECT_EQ(decoded->timestamp, bind.timestamp);
}

TEST(Frames, MessageRoundTripKeepsEveryField)
{
    // A large 64-bit id and non-ASCII text in content and extra exercise multi-byte varints and
    // UTF-8 lengths in both directions.
    const PushRecord record{7205759403792793LL, "3", "你好 {微笑}", "1", "10001", "10002", R"({"name":"陈默"})",
                            "0", 1760000000123LL};
    const auto decoded = frames::decodeMessage(frames::message(record));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->id, record.id);
    EXPECT_EQ(decoded->action, record.action);
    EXPECT_EQ(decoded->content, record.content);
    EXPECT_EQ(decoded->sender, record.sender);
    EXPECT_EQ(decoded->receiver, record.receiver);
    EXPECT_EQ(decoded->extra, record.extra);
    EXPECT_EQ(decoded->title, record.title);
    EXPECT_EQ(decoded->format, record.format);
    EXPECT_EQ(decoded->timestamp, record.timestamp);
}

TEST(Frames, ReplyWithUnknownFieldsDecodes)
{
    // key "k", unknown field 9 (varint 5), code "200", unknown field 12 (bytes "zz")
    const QByteArray frame = bytes({0x04, 0x0A, 0x01, 'k', 0x48, 0x05, 0x12, 0x03, '2', '0', '0', 0x62, 0x02, 'z', 'z'});
    // Tag 0x48 is 72, field 9 with wire type 0 (9×8), and 0x62 is 98, field 12 with wire type 2
    // (12×8+2); the decoder must skip both by their wire type.
    const auto reply = frames::decodeReplyBody(frame);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->key, "k");
    EXPECT_EQ(reply->code, "200");
}

TEST(Frames, BadFramesAreRejected)
{
    // typeOf gives nothing for an empty frame and for a first byte of 0x05 or 0xFF, even when more
    // bytes follow.
    EXPECT_FALSE(frames::typeOf(QByteArray()));
    EXPECT_FALSE(frames::typeOf(bytes({0x05})));
    EXPECT_FALSE(frames::typeOf(bytes({0xFF, 0x01})));
    EXPECT_FALSE(frames::decodeSentBody(bytes({0x03, 0x0A, 0x40, 'x'})));   // length past the end
    EXPECT_FALSE(frames::decodeSentBody(bytes({0x02})));                    // another type
}
