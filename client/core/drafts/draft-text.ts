// A draft's text between the editor and the store. The store keeps plain typed text with emoji as their
// {name} tokens; the editor gets it back as escaped text, line breaks and emoji pictures carrying their token,
// so nothing a draft holds can become markup.
import { composeContent, typedText } from '@/core/send/compose';
import { emojiPicture, emojToHtml } from '@/core/view/emoji-codec';
import { emojiSource } from '@/core/view/emoji-table';
import { escapeHtml } from '@/core/view/sanitize';

/** The editor's HTML as the text a draft keeps. */
export function draftText(editorHtml: string): string {
  return typedText(composeContent(editorHtml));
}

const TOKEN = /\{[^{}]{1,2}\}/g;

/** A draft's text as editor HTML: each line escaped, known emoji tokens as pictures, lines joined by <br>. */
export function draftEditorHtml(text: string): string {
  return String(text ?? '')
    .split('\n')
    .map((line) => {
      let out = '';
      let from = 0;
      for (const m of line.matchAll(TOKEN)) {
        if (!emojiSource(m[0])) continue;
        out += escapeHtml(line.slice(from, m.index)) + emojiPicture(m[0], 24).replace('<img ', `<img data-custom="${m[0]}" `);
        from = m.index + m[0].length;
      }
      return out + escapeHtml(line.slice(from));
    })
    .join('<br>');
}

/** The conversation list's line for a draft: one line, escaped, emoji as small pictures. */
export function draftPreview(text: string): string {
  return emojToHtml(escapeHtml(String(text ?? '').replace(/\s*\n\s*/g, ' ')), 16);
}
