import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import ChatComposer from './ChatComposer.vue';

function render() {
  return mount(ChatComposer, {
    attachTo: document.body,
    props: {
      group: false, members: [], robots: [], userId: 1, enterSends: true, placeholder: '', burnAge: 0,
      burnOffered: false, muted: false, quoteHtml: '',
    },
  });
}

describe('re-editing a recalled text', () => {
  it('puts emoji back as pictures and escaped characters back as typed', async () => {
    const w = render();
    const stored = '好的 {微笑} a &amp; b &lt;i&gt;\n第二行';
    await (w.vm as unknown as { setText(text: string): Promise<void> }).setText(stored);
    const editor = w.find('[contenteditable]').element as HTMLElement;
    expect(editor.querySelector('img[data-custom="{微笑}"]')).not.toBeNull();
    expect(editor.textContent).not.toContain('{微笑}');
    expect(editor.querySelector('i')).toBeNull();
    // What the editor now holds is what was sent, so sending it again gives the same message.
    expect((w.vm as unknown as { current(): { text: string } }).current().text).toBe('好的 {微笑} a & b <i>\n第二行');
    w.unmount();
  });
});
