// Group call signalling: every request of a participant becomes a push record (910 to 931) for the others
// in the same room, named by the caller's tag. The server keeps each room (caller, invited, joined), so only
// the people invited take part, only those who joined signal, and signalling goes only to others who
// joined. A call started from a group invites only members of that group; one started from the contacts
// only people the caller may call (friends, colleagues). Nine people at most, the caller included.
// Rooms live in memory, like one-to-one calls: a restart ends them all.
#include "domain/Apis.h"
#include "domain/Context.h"
#include "domain/Delivery.h"
#include "domain/Ids.h"
#include "domain/Records.h"
#include "http/Envelope.h"
#include "http/JsonFields.h"
#include "http/Router.h"
#include "push/Codes.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <memory>

namespace ovix {

namespace {

// The limit includes the caller. It is checked against room.members, which also keeps people who
// left, so they still count.
constexpr int memberLimit = 9;
// Upper bound on an offer or answer description, and on each display name in a member map.
constexpr int maxSdp = 64 * 1024;
constexpr int maxName = 64;
// A room nobody has joined since is dropped; longer than the 60-second ring of every side.
constexpr qint64 idleRoomMs = 120 * 1000;

// One call, held in m_rooms under its tag. members uses the user id as text for its key, so it can
// be sent to clients as JSON unchanged.
struct Room {
    qint64 caller = 0;
    qint64 groupId = 0;   // 0: started from the contacts
    bool video = false;
    QJsonObject members;  // uid -> name, everybody ever in the call
    QSet<qint64> invited; // ringing, not yet answered
    QSet<qint64> joined;  // accepted (the caller from the start)
    qint64 since = 0;
};

// Used for every failed lookup: unknown tag, not invited, not joined or not the caller. These
// cases all look the same to the client.
[[noreturn]] void noSuchCall() { notFound(QStringLiteral("通话不存在或已结束")); }

QString compact(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }


QString tagOf(const JsonBody &body)
{
    // A tag is "u" followed by 31 letters or digits, 32 characters in all, which matches the
    // length cap on the next line. It is the room's key.
    static const QRegularExpression shape(QStringLiteral("^u[0-9A-Za-z]{31}$"));
    const QString tag = body.string(QStringLiteral("tag"), 32);
    if (!shape.match(tag).hasMatch())
        badInput(QStringLiteral("参数 tag 格式错误"));
    return tag;
}

// A member map: user id (as text) -> display name.
QHash<qint64, QString> memberMap(const JsonBody &body, const QString &key)
{
    // Each key must parse to a positive id and each value must be a string of at most 64
    // characters. One bad entry rejects the whole request.
    QHash<qint64, QString> map;
    const QJsonObject object = body.subObject(key);
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<qint64> id = parseId(it.key());
        if (!id || *id <= 0 || !it.value().isString() || it.value().toString().size() > maxName)
            badInput(QStringLiteral("参数 %1 格式错误").arg(key));
        map.insert(*id, it.value().toString());
    }
    return map;
}

class GroupCallApi {
public:
    explicit GroupCallApi(ServerContext &c) : c(c) {}

    HttpResponse start(HttpRequest &request, bool video)
    {
        const qint64 me = request.userId;
        const JsonBody body = jsonOrFormBody(request);
        const QString tag = tagOf(body);
        const QHash<qint64, QString> member = memberMap(body, QStringLiteral("member"));
        // Stale rooms are dropped first, so an expired room does not block the same tag.
        expire();
        if (m_rooms.contains(tag))
            badInput(QStringLiteral("通话已存在"));
        Room room;
        room.caller = me;
        // A groupId of 0 means the call was started from the contacts.
        room.groupId = body.optionalInteger(QStringLiteral("groupId"), 0);
        room.video = video;
        room.since = nowMs();
        room.joined.insert(me);
        // The caller's name comes from the map when given there, otherwise from the database.
        room.members.insert(QString::number(me), member.value(me, userName(c.db, me)));
        // A caller outside the group gets not-found, as if the group did not exist.
        if (room.groupId != 0 && !isGroupMember(c.db, room.groupId, me))
            notFound(QStringLiteral("群组不存在"));
        // The order follows the QHash keys, so it is not the order sent by the client.
        QList<qint64> invitees = member.keys();
        invitees.removeAll(me);
        if (invitees.isEmpty())
            badInput(QStringLiteral("请选择成员"));
        // admit rejects bad invitees before the room is stored, so a failed start leaves no room
        // behind.
        admit(room, member, invitees);
        m_rooms.insert(tag, room);
        return ring(tag, m_rooms[tag], invitees);
    }

    // accept (912), refuse (913), busy (914): from somebody still ringing. Accepting and refusing stop the
    // ringing on the same account's other devices (930, 931).
    HttpResponse answer(HttpRequest &request, const QString &action, const QString &otherDevices)
    {
        const qint64 me = request.userId;
        const JsonBody body = jsonOrFormBody(request);
        const QString tag = tagOf(body);
        // Only someone still ringing may answer. A second answer from the same user fails as no
        // such call.
        Room &room = invitedRoom(tag, me);
        room.invited.remove(me);
        QString content;
        if (action == actions::GroupCallAccepted) {
            room.joined.insert(me);
            // Accepting resets since. expire counts idle time from this moment and drops only
            // rooms where at most one person has joined.
            room.since = nowMs();
            // Tells the joined people whether the one accepting sends video: {"video":1} or
            // {"video":0}. Refusing and being busy send empty content.
            content = compact({{"video", body.optionalInteger(QStringLiteral("video"), 0) ? 1 : 0}});
        }
        Outbox outbox;
        // Only those who joined hear the answer; people still ringing do not.
        for (qint64 uid : room.joined)
            if (uid != me)
                outbox.addLiveOnly(uid, record(action, me, uid, content, tag));
        // busy passes no action here, so the user's other devices keep ringing. Otherwise the
        // record carries the caller as sender.
        if (!otherDevices.isEmpty())
            outbox.addLiveToOtherDevices(me, record(otherDevices, room.caller, me, {}, tag));
        c.delivery.push(outbox);
        return ok();
    }

    // The caller hangs up before anybody joined: the invited stop ringing.
    HttpResponse cancel(HttpRequest &request)
    {
        const qint64 me = request.userId;
        const QString tag = tagOf(jsonOrFormBody(request));
        // A copy is taken because the room is removed before the relay.
        Room room = callerRoom(tag, me);
        m_rooms.remove(tag);
        // Both the ringing and the joined are told. relay skips the caller.
        return relay(tag, room, me, room.invited + room.joined, actions::GroupCallCancelled);
    }

    HttpResponse quit(HttpRequest &request)
    {
        const qint64 me = request.userId;
        const QString tag = tagOf(jsonOrFormBody(request));
        // Any participant may leave, the caller included. The room stays as long as someone is
        // still joined.
        Room &room = joinedRoom(tag, me);
        room.joined.remove(me);
        // The copy is needed because removing the last joined person erases the room that the
        // reference points to. For example, with the caller and A joined and B ringing, A leaving
        // tells the caller and B, and the room stays.
        const Room copy = room;
        if (room.joined.isEmpty())
            m_rooms.remove(tag);
        return relay(tag, copy, me, copy.joined + copy.invited, actions::GroupCallLeft);
    }

    HttpResponse finish(HttpRequest &request)
    {
        const qint64 me = request.userId;
        const QString tag = tagOf(jsonOrFormBody(request));
        Room room = callerRoom(tag, me);
        m_rooms.remove(tag);
        // Ends the call for everyone, whether joined or still ringing.
        return relay(tag, room, me, room.joined + room.invited, actions::GroupCallEnded);
    }

    // More people (917 to those in the call, an invitation to the new ones).
    HttpResponse add(HttpRequest &request)
    {
        const qint64 me = request.userId;
        const JsonBody body = jsonOrFormBody(request);
        const QString tag = tagOf(body);
        // Only the caller may add people.
        Room &room = callerRoom(tag, me);
        const QHash<qint64, QString> fresh = memberMap(body, QStringLiteral("newMember"));
        QList<qint64> invitees;
        // Ids already in members, including people who left or refused, are skipped. recall is the
        // way to ring them again.
        for (auto it = fresh.begin(); it != fresh.end(); ++it)
            if (!room.members.contains(QString::number(it.key())))
                invitees << it.key();
        if (invitees.isEmpty())
            badInput(QStringLiteral("请选择成员"));
        // This is taken before admit, so the new invitees get only the ring and not the added
        // notice.
        const QSet<qint64> before = room.joined + room.invited;
        admit(room, fresh, invitees);
        QJsonObject added;
        for (qint64 uid : invitees)
            added.insert(QString::number(uid), room.members.value(QString::number(uid)));
        // The relay's response is discarded; the ring's response is returned.
        relay(tag, room, me, before, actions::GroupCallAdded, compact(added));
        return ring(tag, room, invitees);
    }

    // Ringing somebody again who left, refused, was busy or did not answer.
    HttpResponse recall(HttpRequest &request)
    {
        const qint64 me = request.userId;
        const JsonBody body = jsonOrFormBody(request);
        const QString tag = tagOf(body);
        Room &room = callerRoom(tag, me);
        const qint64 uid = body.id(QStringLiteral("uid"));
        // The uid must have been in the call, must not be the caller and must not be joined right
        // now.
        if (uid == me || !room.members.contains(QString::number(uid)) || room.joined.contains(uid))
            badInput(QStringLiteral("参数 uid 错误"));
        // Group membership is checked again because the person may have left the group since the
        // call began.
        if (room.groupId != 0 && !isGroupMember(c.db, room.groupId, uid))
            forbidden(QStringLiteral("只能呼叫群成员"));
        room.invited.insert(uid);
        return ring(tag, room, {uid});
    }

    // Microphone (915) and camera (916) of the one asking, to the others in the call.
    HttpResponse switched(HttpRequest &request, const QString &action)
    {
        const qint64 me = request.userId;
        const JsonBody body = jsonOrFormBody(request);
        const QString tag = tagOf(body);
        const Room &room = joinedRoom(tag, me);
        // Only an exact "false" turns the switch off. Anything else, including a missing value,
        // becomes "true".
        const QString value = body.optionalString(QStringLiteral("value"), QStringLiteral("true"), 5) == QLatin1String("false")
                                  ? QStringLiteral("false")
                                  : QStringLiteral("true");
        return relay(tag, room, me, room.joined, action, value);
    }

    // The caller mutes everybody (925) or allows microphones again (926).
    HttpResponse microphones(HttpRequest &request, const QString &action)
    {
        const qint64 me = request.userId;
        const QString tag = tagOf(jsonOrFormBody(request));
        // Only the caller may mute or unmute everyone. The record goes to the joined people with
        // empty content.
        const Room &room = callerRoom(tag, me);
        return relay(tag, room, me, room.joined, action);
    }

    // Offer (920), answer (921), candidate (922) between two who both joined.
    HttpResponse transmit(HttpRequest &request, const QString &action)
    {
        const qint64 me = request.userId;
        const JsonBody body = jsonOrFormBody(request);
        const QString tag = tagOf(body);
        const Room &room = joinedRoom(tag, me);
        const qint64 peer = body.id(QStringLiteral("uid"));
        // The peer must be joined and must not be the sender; otherwise the request gets the same
        // not-found.
        if (peer == me || !room.joined.contains(peer))
            noSuchCall();
        const bool ice = action == actions::GroupCallCandidate;
        // A candidate takes the JSON text of content. An offer or answer takes the description
        // string, up to 64 KiB.
        const QString content = ice ? body.jsonText(QStringLiteral("content")) : body.string(QStringLiteral("description"), maxSdp);
        if (content.isEmpty())
            badInput(ice ? QStringLiteral("参数 content 缺失或格式错误") : QStringLiteral("参数 description 缺失或格式错误"));
        // The offer carries what the answer echoes.
        const QString extra = action == actions::GroupCallOffer
                                  ? compact({{"tag", tag}, {"audio", 1}, {"video", body.optionalInteger(QStringLiteral("video"), 0) ? 1 : 0}})
                                  : tag;
        Outbox outbox;
        // Sent live to the one peer only.
        outbox.addLiveOnly(peer, record(action, me, peer, content, extra));
        c.delivery.push(outbox);
        return ok();
    }

private:
    // Adds `invitees` (from `names`) to the room, checking who may be called and the limit.
    void admit(Room &room, const QHash<qint64, QString> &names, const QList<qint64> &invitees)
    {
        // For example, 7 people already in members plus 3 invitees gives 10, which is over 9 and
        // refused.
        if (room.members.size() + invitees.size() > memberLimit)
            badInput(QStringLiteral("最多只能邀请%1个成员").arg(memberLimit));
        // Every invitee is checked before any is inserted, so a failure leaves the room unchanged.
        for (qint64 uid : invitees) {
            if (!userExists(c.db, uid))
                notFound(QStringLiteral("对方不存在"));
            // A group call allows only members of that group. A contacts call allows only friends
            // or colleagues of the caller, who is also the only one able to add people.
            if (room.groupId != 0 ? !isGroupMember(c.db, room.groupId, uid)
                                  : !areFriends(c.db, room.caller, uid) && !areColleagues(c.db, room.caller, uid))
                forbidden(room.groupId != 0 ? QStringLiteral("只能呼叫群成员") : QStringLiteral("只能呼叫好友或同事"));
        }
        for (qint64 uid : invitees) {
            // A blank or missing name falls back to the name in the database.
            const QString name = names.value(uid).trimmed();
            room.members.insert(QString::number(uid), name.isEmpty() ? userName(c.db, uid) : name);
            room.invited.insert(uid);
        }
    }

    HttpResponse ring(const QString &tag, const Room &room, const QList<qint64> &invitees)
    {
        const QString action = room.video ? actions::GroupVideoCall : actions::GroupVoiceCall;
        // The group travels in the title, so every participant can leave the call's notice in its chat.
        const QString title = room.groupId ? compact({{"groupId", room.groupId}}) : QString();
        Outbox outbox;
        for (qint64 uid : invitees)
            outbox.addLiveOnly(uid, record(action, room.caller, uid, compact(room.members), tag, title));
        c.delivery.push(outbox);
        return ok();
    }

    HttpResponse relay(const QString &tag, const Room &room, qint64 from, const QSet<qint64> &to, const QString &action,
                       const QString &content = {})
    {
        Q_UNUSED(room);
        // Sent live only, and never back to from.
        Outbox outbox;
        for (qint64 uid : to)
            if (uid != from)
                outbox.addLiveOnly(uid, record(action, from, uid, content, tag));
        c.delivery.push(outbox);
        return ok();
    }

    PushRecord record(const QString &action, qint64 from, qint64 to, const QString &content, const QString &extra,
                      const QString &title = {})
    {
        // The sender and receiver are stored as decimal text, along with a fresh record id, the
        // text format and the current time.
        return PushRecord{c.ids.next(), action, content, QString::number(from), QString::number(to), extra,
                          title, QString::number(formats::Text), nowMs()};
    }

    void expire()
    {
        // For example, a room started at time t that nobody accepted is dropped at any lookup
        // after t plus 120 seconds. Rooms where two or more people joined are never dropped here.
        const qint64 now = nowMs();
        for (auto it = m_rooms.begin(); it != m_rooms.end();)
            it = it->joined.size() <= 1 && now - it->since > idleRoomMs ? m_rooms.erase(it) : std::next(it);
    }

    Room &roomOf(const QString &tag)
    {
        // Every lookup expires rooms first, so a stale room reports no such call.
        expire();
        auto it = m_rooms.find(tag);
        if (it == m_rooms.end())
            noSuchCall();
        // The reference points into m_rooms and stays valid only until the hash is changed. This
        // is why quit copies the room before removing it.
        return *it;
    }
    Room &invitedRoom(const QString &tag, qint64 me)
    {
        Room &room = roomOf(tag);
        if (!room.invited.contains(me))
            noSuchCall();
        return room;
    }
    Room &joinedRoom(const QString &tag, qint64 me)
    {
        Room &room = roomOf(tag);
        if (!room.joined.contains(me))
            noSuchCall();
        return room;
    }
    Room &callerRoom(const QString &tag, qint64 me)
    {
        Room &room = roomOf(tag);
        if (room.caller != me)
            noSuchCall();
        return room;
    }

    ServerContext &c;
    // Keyed by tag and held only in memory. One instance serves every route.
    QHash<QString, Room> m_rooms;
};

} // namespace

void registerGroupCallApi(Router &router, ServerContext &context)
{
    // The shared_ptr is captured by value in each route, so the one instance and its rooms live as
    // long as the routes do.
    auto api = std::make_shared<GroupCallApi>(context);
    // The router is captured by reference and used only while the routes are being registered.
    // Every route is a POST for a signed-in user.
    auto add = [&](const char *path, std::function<HttpResponse(GroupCallApi &, HttpRequest &)> handler) {
        router.add("POST", path, Access::User, [api, handler](HttpRequest &request) { return handler(*api, request); });
    };
    add("/webrtc/group/voice", [](GroupCallApi &a, HttpRequest &r) { return a.start(r, false); });
    add("/webrtc/group/video", [](GroupCallApi &a, HttpRequest &r) { return a.start(r, true); });
    add("/webrtc/group/accept", [](GroupCallApi &a, HttpRequest &r) { return a.answer(r, actions::GroupCallAccepted, actions::GroupCallAcceptedElsewhere); });
    add("/webrtc/group/reject", [](GroupCallApi &a, HttpRequest &r) { return a.answer(r, actions::GroupCallRefused, actions::GroupCallRefusedElsewhere); });
    add("/webrtc/group/busy", [](GroupCallApi &a, HttpRequest &r) { return a.answer(r, actions::GroupCallBusy, {}); });
    add("/webrtc/group/cancel", [](GroupCallApi &a, HttpRequest &r) { return a.cancel(r); });
    add("/webrtc/group/quit", [](GroupCallApi &a, HttpRequest &r) { return a.quit(r); });
    add("/webrtc/group/finish", [](GroupCallApi &a, HttpRequest &r) { return a.finish(r); });
    add("/webrtc/group/add", [](GroupCallApi &a, HttpRequest &r) { return a.add(r); });
    add("/webrtc/group/recall", [](GroupCallApi &a, HttpRequest &r) { return a.recall(r); });
    add("/webrtc/group/camera/switch", [](GroupCallApi &a, HttpRequest &r) { return a.switched(r, actions::GroupCallCamera); });
    add("/webrtc/group/microphone/switch", [](GroupCallApi &a, HttpRequest &r) { return a.switched(r, actions::GroupCallMicrophone); });
    add("/webrtc/group/microphone/disable", [](GroupCallApi &a, HttpRequest &r) { return a.microphones(r, actions::GroupCallMutedAll); });
    add("/webrtc/group/microphone/resume", [](GroupCallApi &a, HttpRequest &r) { return a.microphones(r, actions::GroupCallUnmutedAll); });
    add("/webrtc/group/transmit/offer", [](GroupCallApi &a, HttpRequest &r) { return a.transmit(r, actions::GroupCallOffer); });
    add("/webrtc/group/transmit/answer", [](GroupCallApi &a, HttpRequest &r) { return a.transmit(r, actions::GroupCallAnswer); });
    add("/webrtc/group/transmit/ice", [](GroupCallApi &a, HttpRequest &r) { return a.transmit(r, actions::GroupCallCandidate); });
}

} // namespace ovix
