// The open chat's draft: what is typed, the mentions and the quote are kept per conversation as they change.
// Opening a conversation empties the editor and the quote without touching any draft (`quietly`), then brings
// back the draft of the one opened.
import { nextTick, watch, type Ref } from 'vue';
import type { Mention } from '@/core/send/compose';
import type { ViewMessage } from '@/core/view/types';
import { draftOf, loadDrafts, saveDraft } from './drafts';

interface Typed {
  text: string;
  mentions: Mention[];
}

interface DraftEditor {
  current(): Typed;
  restore(text: string, mentions: Mention[]): void;
}

export function useChatDrafts(openKey: () => string, editor: Ref<DraftEditor | null>, quote: Ref<ViewMessage | null>) {
  let held = false;

  function keep(typed: Typed) {
    if (!held) saveDraft(openKey(), { ...typed, quote: quote.value ? { ...quote.value } : null });
  }
  watch(quote, () => editor.value && keep(editor.value.current()), { flush: 'sync' });

  /** Runs changes to the editor and the quote that must not become the draft. */
  function quietly(change: () => void) {
    held = true;
    try {
      change();
    } finally {
      held = false;
    }
  }

  async function restore(key: string) {
    await loadDrafts();
    await nextTick();
    const draft = draftOf(key);
    // Only into the conversation it belongs to, and never over something typed meanwhile.
    if (!draft || key !== openKey() || !editor.value) return;
    const typed = editor.value.current();
    if (typed.text || typed.mentions.length || quote.value) return;
    const into = editor.value;
    quietly(() => {
      into.restore(draft.text, draft.mentions);
      quote.value = (draft.quote as ViewMessage | null) ?? null;
    });
  }

  return { keep, quietly, restore };
}
