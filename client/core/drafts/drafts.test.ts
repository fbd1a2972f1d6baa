import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it } from 'vitest';
import { closeUserDb, initUserDatabase } from '@/core/db';
import { draftEditorHtml, draftPreview, draftText } from './draft-text';
import { deleteDraft, draftKey, readDrafts, writeDraft } from './drafts-store';

describe('draft text', () => {
  it.each([
    ['plain CJK with spaces and signs', '还没 写完 + & 😀', '还没 写完 + &amp; 😀'],
    ['markup typed as text stays text', '<img src=x onerror=alert(1)>', '&lt;img src=x onerror=alert(1)&gt;'],
    ['lines', '第一行\n第二行', '第一行<br>第二行'],
  ])('keeps %s through the editor', (_, text, html) => {
    expect(draftEditorHtml(text)).toBe(html);
    expect(draftText(draftEditorHtml(text))).toBe(text);
  });

  it('brings emoji tokens back as pictures carrying their token, and leaves unknown braces as text', () => {
    const html = draftEditorHtml('好{微笑}{不存在}');
    expect(html).toMatch(/^好<img data-custom="\{微笑\}" src="[^"]+" height="24" class="layim-chat-face">\{不存在\}$/);
    expect(draftText(html)).toBe('好{微笑}{不存在}');
  });

  it('previews on one escaped line with small emoji', () => {
    expect(draftPreview('a <b>\n {微笑}')).toMatch(/^a &lt;b&gt; <img src="[^"]+" height="16" class="layim-chat-face">$/);
  });
});

describe('stored drafts', () => {
  afterEach(() => closeUserDb());

  it('are kept per user and conversation, replaced, and dropped when emptied', async () => {
    await initUserDatabase('draft-a');
    const key = draftKey('chat', '12');
    expect(key).toBe('chat:12');
    await writeDraft({ key, text: '一', mentions: [], quote: null, updatedAt: 1 });
    await writeDraft({ key, text: '一二', mentions: [{ kind: 'member', id: 3, name: '陈 默' }], quote: { id: 5, content: '引' }, updatedAt: 2 });
    await writeDraft({ key: 'group:1', text: '  ', mentions: [], quote: { id: 9 }, updatedAt: 3 });
    expect((await readDrafts()).map((d) => [d.key, d.text, d.mentions.length, d.quote?.id])).toEqual([
      ['chat:12', '一二', 1, 5],
      ['group:1', '  ', 0, 9],
    ]);
    await writeDraft({ key: 'group:1', text: ' \n', mentions: [], quote: null, updatedAt: 4 });
    await deleteDraft('nothing:0');
    expect((await readDrafts()).map((d) => d.key)).toEqual(['chat:12']);

    await initUserDatabase('draft-b');
    expect(await readDrafts()).toEqual([]);
  });
});
