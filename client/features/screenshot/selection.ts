// The part of the screen the user chooses: drawn by dragging, moved by dragging it, resized by its handles,
// always kept inside the window.
import { computed, ref } from 'vue';
import { contains, isSelection, moveSelection, resizeSelection, sizeLabel, spanSelection, toolbarPosition, type Bounds, type Handle, type Point, type Rect } from './geometry';

type Drag = { kind: 'span'; start: Point } | { kind: 'move'; start: Point; from: Rect } | { kind: 'resize'; handle: Handle; from: Rect };

export function useSelection(bounds: () => Bounds) {
  const selection = ref<Rect | null>(null);
  let drag: Drag | null = null;

  /** The selection once it is large enough to be one. */
  const selected = computed(() => (isSelection(selection.value) ? selection.value : null));
  const toolbar = computed(() => (selected.value ? toolbarPosition(selected.value, bounds()) : null));
  const label = computed(() => (selected.value ? sizeLabel(selected.value) : null));

  /** A press inside the selection moves it; anywhere else starts a new one. */
  function press(p: Point): void {
    if (selected.value && contains(selected.value, p)) {
      drag = { kind: 'move', start: p, from: { ...selected.value } };
    } else {
      selection.value = { x: p.x, y: p.y, w: 0, h: 0 };
      drag = { kind: 'span', start: p };
    }
  }

  function pressHandle(handle: Handle): void {
    if (selected.value) drag = { kind: 'resize', handle, from: { ...selected.value } };
  }

  /** Follows the pointer; answers whether a selection drag was going on. */
  function follow(p: Point): boolean {
    if (!drag) return false;
    switch (drag.kind) {
      case 'resize':
        selection.value = resizeSelection(drag.from, drag.handle, p, bounds());
        break;
      case 'move':
        selection.value = moveSelection(drag.from, { x: p.x - drag.start.x, y: p.y - drag.start.y }, bounds());
        break;
      case 'span':
        selection.value = spanSelection(drag.start, p, bounds());
        break;
    }
    return true;
  }

  function release(): void {
    // A click without a drag leaves no selection behind.
    if (drag?.kind === 'span' && !isSelection(selection.value)) selection.value = null;
    drag = null;
  }

  return { selected, toolbar, label, press, pressHandle, follow, release };
}
