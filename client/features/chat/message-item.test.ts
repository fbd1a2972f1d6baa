import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import MessageItem from './MessageItem.vue';
import { menuActions } from './message-menu';
import type { ViewMessage } from '@/core/view/types';

const ME = 1;
const NOW = Date.now();
const mine = (over: Partial<ViewMessage>): ViewMessage => ({
  id: 1, messageId: 900, type: 'chat', action: '0', format: 0, sender: ME, receiver: 2, extra: ME, name: '我',
  content: 'hello', unread: 1, loading: 0, fail: 0, timestamp: NOW, ...over,
});
const theirs = (over: Partial<ViewMessage>): ViewMessage => mine({ sender: 2, receiver: ME, extra: 2, name: '林晓', ...over });

function render(message: ViewMessage, previous: ViewMessage | null = null) {
  return mount(MessageItem, {
    props: { message, previous, userId: ME, userName: '我', aliasMap: { 2: '小林' }, memberAlias: {} },
  });
}

describe('a bubble’s state marks', () => {
  it.each([
    ['sending', mine({ loading: 1 }), { sending: true, resend: false, read: '' }],
    ['failed', mine({ fail: 1 }), { sending: false, resend: true, read: '' }],
    ['sent, unread', mine({}), { sending: false, resend: false, read: '未读' }],
    ['sent, read', mine({ unread: 0 }), { sending: false, resend: false, read: '已读' }],
    ['group, read by two', mine({ type: 'group', action: '3', sender: 7, receiver: ME, readCount: 2 }), { sending: false, resend: false, read: '2人已读' }],
    ['group, local only', mine({ type: 'group', action: '3', sender: 7, receiver: ME, isLocal: 1 }), { sending: false, resend: false, read: '' }],
    ['someone else’s', theirs({}), { sending: false, resend: false, read: '' }],
  ])('%s', (_n, message, marks) => {
    const w = render(message);
    expect(w.find('[data-test="sending"]').exists()).toBe(marks.sending);
    expect(w.find('[data-test="resend"]').exists()).toBe(marks.resend);
    const read = w.find('[data-test="read-state"]');
    expect(read.exists() ? read.text() : '').toBe(marks.read);
  });

  it('re-sends from the red mark and offers re-editing only on the user’s own recalled text', async () => {
    const failed = render(mine({ fail: 1 }));
    await failed.find('[data-test="resend"]').trigger('click');
    expect(failed.emitted('resend')).toHaveLength(1);

    const recalled = { action: '101', format: 0, backFormat: 0, backMsg: 'oops', content: '撤回了一条消息' };
    expect(render(mine(recalled)).find('[data-test="reedit"]').exists()).toBe(true);
    expect(render(theirs(recalled)).find('[data-test="reedit"]').exists()).toBe(false);
    expect(render(mine({ ...recalled, backFormat: 1 })).find('[data-test="reedit"]').exists()).toBe(false);
  });

  it('puts the burn countdown before the user’s own content and after others’', () => {
    const order = (m: ViewMessage) => [...render(m).find('.message-item__line').element.children].map((c) => c.className.split(' ')[0]);
    expect(order(mine({ age: 10, ageBegineTime: NOW }))).toEqual(['burn-mark', 'message-item__bubble']);
    expect(order(theirs({ age: 10, ageBegineTime: NOW }))).toEqual(['message-item__bubble', 'burn-mark']);
  });
});

describe('around the bubble', () => {
  it('draws a time line only after a gap of more than two minutes', () => {
    const before = mine({ timestamp: NOW - 120_001 });
    expect(render(mine({}), mine({ timestamp: NOW - 120_000 })).find('.message-item__time').exists()).toBe(false);
    expect(render(mine({}), before).find('.message-item__time').exists()).toBe(true);
  });

  it('shows a quote sanitized and a hostile notice harmless', () => {
    const quote = JSON.stringify({ type: 'chat', action: '0', format: 0, sender: 2, name: '林晓', content: '<img src=x onerror=alert(1)>原话' });
    const w = render(theirs({ title: '{"qt":5}', quote }));
    expect(w.find('[data-test="quote"]').text()).toContain('原话');
    expect(w.html()).not.toContain('onerror');

    const notice = render(theirs({ action: '302', content: '<a href="javascript:alert(1)" onclick="x()">退出群聊</a>' }));
    expect(notice.html()).not.toMatch(/javascript:|onclick/);
    expect(notice.text()).toContain('退出群聊');
  });
});

describe('the message menu', () => {
  it.each([
    ['own fresh text', mine({ timestamp: NOW - 1000 }), ['copy', 'delete', 'forward', 'quote', 'recall', 'collect']],
    ['own text after 5 minutes', mine({ timestamp: NOW - 301_000 }), ['copy', 'delete', 'forward', 'quote', 'collect']],
    ['own text still sending', mine({ loading: 1 }), ['copy', 'delete', 'forward', 'collect']],
    ['failed', mine({ fail: 1 }), ['copy', 'delete', 'forward', 'collect']],
    ['received voice clip', theirs({ format: 2 }), ['delete', 'forward', 'quote']],
    ['received contact card', theirs({ format: 14 }), ['delete', 'forward', 'quote']],
    ['call record', theirs({ action: '901', content: '{"type":"voice","text":"通话时长"}' }), ['delete', 'forward']],
    ['system message', theirs({ type: 'system', action: '2' }), []],
  ])('%s', (_n, message, actions) => {
    expect(menuActions(message, ME, NOW)).toEqual(actions);
  });
});
