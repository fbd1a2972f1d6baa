import { describe, expect, it } from 'vitest';
import {
  authorLine,
  callRecordView,
  canRecall,
  canReedit,
  messageLayout,
  needsTimeLine,
  quotedMessage,
  readStateLabel,
} from './message-view';
import { avatarUrl, DEFAULT_AVATAR } from './media-address';
import { FilterMessage } from './bubble-content';

const site = { baseUrl: 'http://api', chatImage: '/file/chat/', emoticon: '/file/sticker/', avatarConst: '/file/icon/', micro: '/file/micro/', robotAcatar: '/file/robot/' };

describe('time lines', () => {
  const t0 = 1_700_000_000_000;
  it.each([
    [null, t0, true],
    [t0, t0 + 120_000, false],
    [t0, t0 + 120_001, true],
  ])('after %s, a message at %s has a line: %s', (prev, cur, expected) => {
    expect(needsTimeLine(prev === null ? null : { timestamp: prev }, { timestamp: cur })).toBe(expected);
  });
});

describe('message layout', () => {
  it.each([
    [{ type: 'system', action: '2' }, 'system-card'],
    [{ type: 'group', action: '301' }, 'notice'],
    [{ type: 'chat', action: '106' }, 'notice'],
    [{ type: 'group', action: '310' }, 'recalled'],
    [{ type: 'group', action: '4' }, 'bubble'],
    [{ type: 'chat', action: '0' }, 'bubble'],
  ])('%o is a %s', (m, layout) => {
    expect(messageLayout(m)).toBe(layout);
  });

  it.each([
    [{ type: 'chat', unread: 1 }, '未读'],
    [{ type: 'chat', unread: 0 }, '已读'],
    [{ type: 'group', readCount: 3 }, '3人已读'],
    [{ type: 'group', readCount: 0, isLocal: 1 }, ''],
    [{ type: 'group', fail: 1 }, ''],
  ])('%o shows "%s" under the bubble', (m, label) => {
    expect(readStateLabel(m)).toBe(label);
  });
});

describe('recall', () => {
  const now = 1_700_000_000_000;
  const mine = { type: 'chat', action: '0', sender: 7, timestamp: now - 299_000 };
  it.each([
    ['own message within 5 minutes', mine, true],
    ['after 5 minutes', { ...mine, timestamp: now - 300_001 }, false],
    ['someone else’s', { ...mine, sender: 8 }, false],
    ['failed', { ...mine, fail: 1 }, false],
    ['own group message by extra', { type: 'group', action: '3', sender: 99, extra: 7, timestamp: now }, true],
  ])('%s: %s', (_what, m, expected) => {
    expect(canRecall(m, 7, now)).toBe(expected);
  });

  it('offers re-edit only for the user’s own recalled text', () => {
    expect(canReedit({ type: 'chat', action: '101', sender: 7, backFormat: 0 }, 7)).toBe(true);
    expect(canReedit({ type: 'chat', action: '101', sender: 7, backFormat: 1 }, 7)).toBe(false);
    expect(canReedit({ type: 'chat', action: '101', sender: 8, backFormat: 0 }, 7)).toBe(false);
  });
});

describe('quotes', () => {
  it('shows the kept quote only when the title names one', () => {
    const quote = JSON.stringify({ content: 'hi', format: 0 });
    expect(quotedMessage({ title: '{"qt":5}', quote })).toMatchObject({ content: 'hi' });
    expect(quotedMessage({ title: '{}', quote })).toBeNull();
    expect(quotedMessage({ title: 'broken', quote })).toBeNull();
  });
});

describe('FilterMessage', () => {
  const me = 7;
  const picture = (extra: object) => ({ type: 'chat', action: '0', format: 1, sender: me, content: '{"thumb":"t.jpg","image":"i.jpg"}', ...extra });
  it.each([
    ['own picture with a local copy', picture({ Chatappendixscontent: 'data:image/png;base64,AAA' }), 'data:image/png;base64,AAA'],
    ['own picture whose copy is not a picture', picture({ Chatappendixscontent: 'javascript:alert(1)' }), 'http://api/file/chat/t.jpg'],
    ['someone else’s picture', picture({ sender: 8, Chatappendixscontent: 'data:image/png;base64,AAA' }), 'http://api/file/chat/t.jpg'],
    ['a key is one path segment', picture({ sender: 8, content: '{"thumb":"../../x?y"}' }), 'http://api/file/chat/..%2F..%2Fx%3Fy'],
    ['an address on our server', picture({ sender: 8, content: '{"thumb":"http://api/file/chat/t.jpg"}' }), 'http://api/file/chat/t.jpg'],
    ['an address anywhere else is not loaded', picture({ sender: 8, content: '{"thumb":"https://tracker.example/p.png"}' }), ''],
    ['a look-alike host is elsewhere', picture({ sender: 8, content: '{"thumb":"http://api.evil/x.png"}' }), ''],
    ['video cover', { format: 3, sender: 8, content: '{"image":"c.png"}' }, 'http://api/file/chat/c.png'],
    ['map snapshot', { format: 5, content: '{"image":"m.jpg"}' }, 'http://api/file/chat/m.jpg'],
    ['location without snapshot', { format: 5, content: '{"image":""}' }, ''],
    ['sticker', { format: 15, content: '{"id":1,"itemId":42}' }, 'http://api/file/sticker/42'],
    ['call record', { format: 0, action: '901', content: '{"type":"voice"}' }, ''],
  ])('%s', (_what, m, expected) => {
    expect(FilterMessage(m, me, site)).toBe(expected);
  });
});

describe('who wrote it', () => {
  const aliasMap = { 2: '老王' };
  const memberAlias = { 2: '群昵称', 3: '小三' };
  it.each([
    [{ type: 'group', extra: 2, name: '王五' }, '老王'],
    [{ type: 'group', extra: 3, name: '张三' }, '小三'],
    [{ type: 'group', extra: 4, name: '李四' }, '李四'],
    [{ type: 'chat', sender: 2, name: '王五' }, '老王'],
    [{ type: 'chat', sender: 3, name: '张三' }, '张三'],
  ])('%o is shown as %s', (m, label) => {
    expect(authorLine(m, aliasMap, memberAlias)).toBe(label);
  });

  it('addresses avatars by kind and id', () => {
    expect(avatarUrl('user', 5, site)).toBe('http://api/file/icon/5');
    expect(avatarUrl('official', 6, site)).toBe('http://api/file/micro/6');
    expect(avatarUrl('robot', 7, site)).toBe('http://api/file/robot/7');
    expect(avatarUrl('user', '', site)).toBe(DEFAULT_AVATAR);
    expect(avatarUrl('robot', undefined, site)).toBe(DEFAULT_AVATAR);
  });

  it('shows call records by kind with their duration', () => {
    expect(callRecordView({ content: '{"type":"voiced","text":"通话时长"}', callTime: '00:12' })).toEqual({ mark: 'voice', text: '通话时长 00:12' });
    expect(callRecordView({ content: '{"type":"video","text":"已取消"}' })).toEqual({ mark: 'video', text: '已取消' });
  });
});
