import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount } from '@vue/test-utils';
import MessageText from './MessageText.vue';
import ConversationPreview from './ConversationPreview.vue';
import EmojiPicker from './EmojiPicker.vue';
import { emojReplace } from '@/core/view/emoji-codec';

const opened = vi.hoisted(() => [] as string[]);
vi.mock('./open-link', () => ({ openMessageLink: async (url: string) => (opened.push(url), true) }));

afterEach(() => {
  opened.length = 0;
});

describe('MessageText', () => {
  it('shows rendered text and opens clicked links outside the page', async () => {
    const w = mount(MessageText, { props: { content: '看 www.a.com {微笑} **粗**<img src=x onerror=alert(1)>' } });
    expect(w.find('a.link').text()).toBe('www.a.com');
    expect(w.find('img.layim-chat-face').exists()).toBe(true);
    expect(w.find('strong').text()).toBe('粗');
    expect(w.html()).not.toContain('onerror');
    await w.find('a.link').trigger('click');
    expect(opened).toEqual(['http://www.a.com']);
  });

  it('draws a code block plain at first and highlighted once the highlighter has been fetched', async () => {
    const w = mount(MessageText, { props: { content: '```js\nlet a = 1\n```' } });
    expect(w.find('pre code').text()).toBe('let a = 1');
    await vi.waitFor(() => expect(w.find('code .hljs-keyword').text()).toBe('let'));
  });

  it('shows notices as HTML without Markdown', () => {
    const w = mount(MessageText, { props: { mode: 'notice', content: '<span class="text-blue padding-lr-sm">张三</span>邀请您加入群聊 **x**' } });
    expect(w.find('span.text-blue').text()).toBe('张三');
    expect(w.find('strong').exists()).toBe(false);
  });
});

describe('ConversationPreview', () => {
  const context = { userId: 1, userName: '我', aliasMap: {} };
  it('puts the mention mark before the preview', () => {
    const reply = { type: 'group', Messagesaction: '3', extra: 2, title: '{"name":"李四"}', content: '@我 hi', badge: 1, symbols: '[{"extra":2}]' };
    const w = mount(ConversationPreview, { props: { reply, context } });
    expect(w.text()).toBe('[有人@你][1条]李四：@我 hi');
    expect(w.find('.reply-preview__mention').exists()).toBe(true);
  });
});

describe('EmojiPicker', () => {
  it('offers every emoji; a picked picture reads back as its token', async () => {
    const w = mount(EmojiPicker);
    const items = w.findAll('button');
    expect(items).toHaveLength(183);
    await items[0].trigger('click');
    expect(w.emitted('pick')?.[0]?.[0]).toMatchObject({ name: '{微笑}' });
    expect(emojReplace(items[0].find('img').html())).toBe('{微笑}');
  });
});
