// Where the caret was in the composer's editor. A click on the emoji panel, a mention list or a picker takes the
// focus away; what is picked there goes in where the caret stood, or at the end when it stood nowhere.
import type { Ref } from 'vue';

export function useEditorCaret(editor: Ref<HTMLElement | null>) {
  let saved: Range | null = null;

  function save() {
    const sel = window.getSelection();
    if (sel && sel.rangeCount && editor.value?.contains(sel.anchorNode)) saved = sel.getRangeAt(0).cloneRange();
  }

  function restore() {
    editor.value?.focus();
    const sel = window.getSelection();
    if (!sel) return;
    if (saved && editor.value?.contains(saved.startContainer)) {
      sel.removeAllRanges();
      sel.addRange(saved);
    } else if (editor.value) {
      sel.selectAllChildren(editor.value);
      sel.collapseToEnd();
    }
  }

  /** The next restore puts the caret at the end. */
  function forget() {
    saved = null;
  }

  return { save, restore, forget };
}
