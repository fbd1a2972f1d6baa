/*
 * Seeds opening conversations by having the demo users send them through MessageService, the same
 * path as any ordinary send, in the order listed.
 */
#include "seed/DemoChats.h"

#include "domain/MessageService.h"

namespace ovix {

namespace {

Draft text(const char *content)
{
    Draft draft;
    draft.content = QString::fromUtf8(content);
    return draft;
}

} // namespace

void seedDemoChats(MessageService &messages)
{
    // These ids are the users seedDemoData creates: 10000 is 小澜, who greets each of the other
    // four. Group ids 1 and 2 are the two seeded groups.
    const qint64 xiaolan = 10000, lin = 10001, chen = 10002, wang = 10003, zhao = 10004;
    for (qint64 uid : {lin, chen, wang, zhao})
        messages.sendToUser(xiaolan, uid,
                            text("你好，我是小澜 {微笑} 给我发任何消息，我都会马上回复你。试试 **Markdown** 和表情吧！"));
    messages.sendToUser(chen, lin, text("晓，新版的登录页我看过了，整体不错 {赞}"));
    messages.sendToUser(lin, chen, text("谢谢老陈！还有哪里需要改吗？"));
    messages.sendToUser(chen, lin, text("输入框的间距再调一下就好，明天评审见。"));
    messages.sendToGroup(lin, 1, text("大家好，周三下午三点的需求评审别忘了哦~"));
    messages.sendToGroup(zhao, 1, text("收到，我把原型整理好发群里。"));
    messages.sendToGroup(chen, 2, text("这周六上午九点，老地方打球，有人一起吗？"));
    messages.sendToGroup(wang, 2, text("算我一个 {OK}"));
}

} // namespace ovix
