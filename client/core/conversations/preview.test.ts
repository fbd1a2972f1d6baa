import { describe, expect, it } from 'vitest';
import { emojiSource } from '../view/emoji-table';
import { hasMentionMarker, lastMessage, type ReplyWithMessage } from './preview';

const ctx = { userId: 1, userName: '我', aliasMap: { 2: '老王', 5: '小李' } };
const peer = { type: 'chat', sender: 2, Messagessender: 2, Messagesname: '王五', Messagesaction: '0' };
const json = (o: object) => JSON.stringify(o);

describe('lastMessage', () => {
  it.each<[string, ReplyWithMessage, string]>([
    ['no content', { ...peer, content: '' }, '说点什么吧'],
    ['joined to an invitation (300)', { ...peer, Messagesaction: '300', content: 'x' }, '说点什么吧'],
    ['system text loses its first line break', { type: 'system', Messagesaction: '2', content: 'a<br/>b<br/>c' }, 'ab<br>c'],
    ['a member left (302) shows the notice', { ...peer, Messagesaction: '302', content: '<span class="text-blue padding-lr-sm">张</span>退出群聊' }, '<span class="text-blue padding-lr-sm">张</span>退出群聊'],
    ['text from a peer uses the remark name', { ...peer, content: '你好\n世界', badge: 0 }, '老王：你好世界'],
    ['unread count prefix', { ...peer, content: 'hi', badge: 3 }, '[3条]老王：hi'],
    ['the user’s own message', { ...peer, Messagessender: 1, Messagesname: '我', content: 'hi' }, '您：hi'],
    ['no remark name: the message name', { ...peer, Messagessender: 9, Messagesname: '赵六', content: 'hi' }, '赵六：hi'],
    ['group: remark of the member, name from the title', { type: 'group', sender: 50, extra: 5, Messagesaction: '3', title: json({ name: '李四' }), Messagesname: 'x', content: 'hi' }, '小李：hi'],
    ['group: title name when no remark', { type: 'group', sender: 50, extra: 6, Messagesaction: '3', title: json({ name: '李四' }), content: 'hi' }, '李四：hi'],
    ['robot', { type: 'group', sender: 50, extra: 6, Messagesaction: '4', title: json({ name: '机器人' }), content: '<div>a</div><br>b', badge: 1 }, '[1条]机器人：&nbsp;&nbsp;<span>a</span>b'],
    ['recalled', { ...peer, Messagesaction: '101', content: '撤回了一条消息', badge: 0 }, '老王：&nbsp;&nbsp;撤回了一条消息'],
    ['file, unread', { ...peer, format: 4, content: json({ name: 'a.pdf' }), badge: 2 }, '[2条]老王：[文件]'],
    ['file, read', { ...peer, format: 4, content: json({ name: 'a.pdf' }) }, '老王：[文件]&nbsp;&nbsp;a.pdf'],
    ['picture', { ...peer, format: 1, content: json({}) }, '老王：[图片]'],
    ['voice', { ...peer, format: 2, content: json({}) }, '老王：[语音]'],
    ['video', { ...peer, format: 3, content: json({}) }, '老王：[视频]'],
    ['sticker', { ...peer, format: 15, content: json({ name: '猫' }) }, '老王：[猫]'],
    ['location, unread: no colon', { ...peer, format: 5, content: json({ address: '北京' }), badge: 1 }, '[1条]老王[位置]'],
    ['location, read', { ...peer, format: 5, content: json({ address: '北京' }) }, '老王：[位置]&nbsp;&nbsp;北京'],
    ['link', { ...peer, format: 6, content: json({ title: '新闻', url: 'http://x' }), badge: 1 }, '[1条]新闻'],
    ['article', { ...peer, format: 7, content: json({ banner: { title: '周报' } }) }, '周报'],
    ['contact card', { ...peer, format: 14, content: json({ id: 3, name: 'x' }) }, '老王：[名片]'],
    ['service-account card', { ...peer, format: 18, content: json({ id: 3, name: 'x' }) }, '老王：[服务号名片]'],
    ['voice call, unread', { ...peer, Messagesaction: '901', format: 0, content: json({ type: 'voice', text: '已取消' }), badge: 1 }, '[1条][老王]：[语音通话]'],
    ['voice call, read, with duration', { ...peer, Messagesaction: '901', format: 0, callTime: '00:12', content: json({ type: 'voiced', text: 't' }) }, '老王：[语音通话]&nbsp;&nbsp;00:12'],
    ['video call, read, without duration', { ...peer, Messagesaction: '902', format: 0, content: json({ type: 'video', text: '未接听' }) }, '老王：[视频通话]&nbsp;&nbsp;未接听'],
    ['a damaged JSON content', { ...peer, format: 4, content: '{oops' }, '老王：[文件]&nbsp;&nbsp;'],
    ['HTML in names and file names is text', { ...peer, Messagessender: 9, Messagesname: '<b>x</b>', format: 4, content: json({ name: '<img src=x onerror=alert(1)>' }) }, '&lt;b&gt;x&lt;/b&gt;：[文件]&nbsp;&nbsp;&lt;img src=x onerror=alert(1)&gt;'],
  ])('%s', (_what, row, expected) => {
    expect(lastMessage(row, ctx)).toBe(expected);
  });

  it('turns emoji into 16-pixel pictures', () => {
    expect(lastMessage({ ...peer, content: '{微笑}' }, ctx)).toBe(
      `老王：<img src="${emojiSource('{微笑}')}" height="16" class="layim-chat-face">`,
    );
  });
});

describe('mention marker', () => {
  it.each([
    [undefined, false],
    ['[]', false],
    ['[{"extra":3}]', true],
    ['broken', false],
  ])('%s -> %s', (symbols, expected) => {
    expect(hasMentionMarker(symbols)).toBe(expected);
  });
});
