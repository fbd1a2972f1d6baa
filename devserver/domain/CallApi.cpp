// One-to-one call signalling: each request of one side becomes a push record (900 to 909) for the
// other side. The server keeps which calls are ringing or accepted, so a user signals only a call
// they are part of, in the step it is in, and only to somebody they may call (a friend or colleague).
// The calls live in memory: a restart ends them all, as it ends every push connection.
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
#include <QJsonObject>
#include <memory>

namespace ovix {

namespace {

constexpr int maxSdp = 64 * 1024;
// Longer than the caller's own ring time-out, so only calls whose caller vanished expire here.
constexpr qint64 ringingLimitMs = 120 * 1000;

enum class Stage { Ringing, Accepted };

struct Call {
    qint64 caller = 0;
    qint64 callee = 0;
    Stage stage = Stage::Ringing;
    qint64 since = 0;
};

// At most one call per pair of users; a new ring between them replaces the old call.
class CallBook {
public:
    void ring(qint64 caller, qint64 callee)
    {
        m_calls.insert(key(caller, callee), Call{caller, callee, Stage::Ringing, nowMs()});
    }

    // The call from `caller` to `callee`, when there is one in `stage` (any stage when none is given).
    Call *find(qint64 caller, qint64 callee, std::optional<Stage> stage = std::nullopt)
    {
        expire();
        auto it = m_calls.find(key(caller, callee));
        if (it == m_calls.end() || it->caller != caller || (stage && it->stage != *stage))
            return nullptr;
        return &*it;
    }

    // The call between the two, whoever placed it.
    Call *between(qint64 a, qint64 b)
    {
        if (Call *call = find(a, b))
            return call;
        return find(b, a);
    }

    void end(const Call &call) { m_calls.remove(key(call.caller, call.callee)); }

private:
    static QPair<qint64, qint64> key(qint64 a, qint64 b) { return a < b ? qMakePair(a, b) : qMakePair(b, a); }

    void expire()
    {
        const qint64 now = nowMs();
        for (auto it = m_calls.begin(); it != m_calls.end();)
            it = it->stage == Stage::Ringing && now - it->since > ringingLimitMs ? m_calls.erase(it) : std::next(it);
    }

    QHash<QPair<qint64, qint64>, Call> m_calls;
};

[[noreturn]] void noSuchCall() { notFound(QStringLiteral("通话不存在或已结束")); }

Call &required(Call *call)
{
    if (!call)
        noSuchCall();
    return *call;
}


class CallApi {
public:
    explicit CallApi(ServerContext &c) : c(c) {}

    HttpResponse place(HttpRequest &request, const QString &action)
    {
        const qint64 me = request.userId;
        const qint64 peer = jsonOrFormBody(request).id("targetId");
        if (peer == me || !userExists(c.db, peer))
            notFound(QStringLiteral("对方不存在"));
        if (!areFriends(c.db, me, peer) && !areColleagues(c.db, me, peer))
            forbidden(QStringLiteral("只能呼叫好友或同事"));
        m_book.ring(me, peer);
        // Kept until acknowledged like any event, so the callee's offline list shows the call was offered.
        Outbox outbox;
        outbox.add(peer, record(action, me, peer));
        c.delivery.send(outbox);
        return ok();
    }

    // The callee answers a ringing call: accept (902), refuse (903) or busy (904). The callee's other
    // devices stop ringing (928, 929).
    HttpResponse answerRinging(HttpRequest &request, const QString &action, const QString &otherDevices)
    {
        const qint64 me = request.userId;
        const qint64 caller = jsonOrFormBody(request).id("targetId");
        Call &call = required(m_book.find(caller, me, Stage::Ringing));
        if (action == actions::CallAccepted)
            call.stage = Stage::Accepted;
        else
            m_book.end(call);
        Outbox outbox;
        outbox.addLiveOnly(caller, record(action, me, caller));
        if (!otherDevices.isEmpty())
            outbox.addLiveToOtherDevices(me, record(otherDevices, caller, me));
        c.delivery.push(outbox);
        return ok();
    }

    HttpResponse cancel(HttpRequest &request)
    {
        const qint64 me = request.userId;
        const JsonBody fields = jsonOrFormBody(request);
        const qint64 callee = fields.id("targetId");
        m_book.end(required(m_book.find(me, callee)));
        return relay(me, callee, actions::CallCancelled, fields.optionalString("type", QStringLiteral("0"), 2));
    }

    HttpResponse hangup(HttpRequest &request)
    {
        const qint64 me = request.userId;
        const qint64 peer = jsonOrFormBody(request).id("targetId");
        m_book.end(required(m_book.between(me, peer)));
        return relay(me, peer, actions::CallHungUp);
    }

    // Offer from the caller, answer from the callee, candidates from both, once the call is accepted.
    HttpResponse transmit(HttpRequest &request, const QString &action)
    {
        const qint64 me = request.userId;
        const JsonBody body = jsonOrFormBody(request);
        const qint64 peer = body.id("uid");
        Call *call = action == actions::CallOffer     ? m_book.find(me, peer, Stage::Accepted)
                     : action == actions::CallAnswer ? m_book.find(peer, me, Stage::Accepted)
                                                      : m_book.between(me, peer);
        if (!call || call->stage != Stage::Accepted)
            noSuchCall();
        const QString content = action == actions::CallCandidate ? body.jsonText("content") : body.string("content", maxSdp);
        if (content.isEmpty())
            badInput(QStringLiteral("参数 content 缺失或格式错误"));
        return relay(me, peer, action, content);
    }

private:
    PushRecord record(const QString &action, qint64 from, qint64 to, const QString &content = {})
    {
        return PushRecord{c.ids.next(), action, content, QString::number(from), QString::number(to), QString(),
                          QString(), QString::number(formats::Text), nowMs()};
    }

    // Signalling inside a call is live only: a side that is not connected has no call to continue.
    HttpResponse relay(qint64 from, qint64 to, const QString &action, const QString &content = {})
    {
        Outbox outbox;
        outbox.addLiveOnly(to, record(action, from, to, content));
        c.delivery.push(outbox);
        return ok();
    }

    ServerContext &c;
    CallBook m_book;
};

} // namespace

void registerCallApi(Router &router, ServerContext &context)
{
    auto api = std::make_shared<CallApi>(context);
    auto add = [&](const char *path, std::function<HttpResponse(CallApi &, HttpRequest &)> handler) {
        router.add("POST", path, Access::User, [api, handler](HttpRequest &request) { return handler(*api, request); });
    };
    add("/webrtc/voice", [](CallApi &a, HttpRequest &r) { return a.place(r, actions::VoiceCall); });
    add("/webrtc/video", [](CallApi &a, HttpRequest &r) { return a.place(r, actions::VideoCall); });
    add("/webrtc/accept", [](CallApi &a, HttpRequest &r) { return a.answerRinging(r, actions::CallAccepted, actions::CallAcceptedElsewhere); });
    add("/webrtc/reject", [](CallApi &a, HttpRequest &r) { return a.answerRinging(r, actions::CallRefused, actions::CallRefusedElsewhere); });
    add("/webrtc/busy", [](CallApi &a, HttpRequest &r) { return a.answerRinging(r, actions::CallBusy, {}); });
    add("/webrtc/cancel", [](CallApi &a, HttpRequest &r) { return a.cancel(r); });
    add("/webrtc/hangup", [](CallApi &a, HttpRequest &r) { return a.hangup(r); });
    add("/webrtc/transmit/offer", [](CallApi &a, HttpRequest &r) { return a.transmit(r, actions::CallOffer); });
    add("/webrtc/transmit/answer", [](CallApi &a, HttpRequest &r) { return a.transmit(r, actions::CallAnswer); });
    add("/webrtc/transmit/ice", [](CallApi &a, HttpRequest &r) { return a.transmit(r, actions::CallCandidate); });
}

} // namespace ovix
