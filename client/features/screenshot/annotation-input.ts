// Marking up the selection: the chosen tool, the marks made so far, the one being drawn, and the text being
// typed. Points arrive in window pixels and are kept in capture pixels, so marks stay put when the window scales.
import { reactive, ref, shallowRef } from 'vue';
import { isWorthKeeping, type Annotation, type ToolMode } from './annotations';
import type { Point } from './geometry';

interface AnnotationInputOptions {
  /** Capture pixels per window pixel. */
  scale: () => number;
  /** Paints the capture again with the marks. */
  redraw: () => void;
}

export function useAnnotationInput({ scale, redraw }: AnnotationInputOptions) {
  const mode = ref<ToolMode>('select');
  const annotations = shallowRef<Annotation[]>([]);
  let drawing: Annotation | null = null;
  const text = reactive({ active: false, value: '', left: 0, top: 0, at: { x: 0, y: 0 } });

  const onCapture = (p: Point): Point => ({ x: p.x * scale(), y: p.y * scale() });

  /** The marks to paint, the one being drawn last. */
  const shown = (): readonly Annotation[] => (drawing ? [...annotations.value, drawing] : annotations.value);

  function add(a: Annotation): void {
    annotations.value = [...annotations.value, a];
    redraw();
  }

  function chooseTool(tool: ToolMode): void {
    mode.value = mode.value === tool ? 'select' : tool;
  }

  /** A press with a marking tool: a stamp lands at once, a shape or a line starts. */
  function press(p: Point, event: MouseEvent): void {
    if (mode.value === 'select') return;
    if (mode.value === 'text') {
      event.preventDefault();
      Object.assign(text, { active: true, value: '', left: p.x, top: p.y, at: onCapture(p) });
      return;
    }
    if (mode.value === 'emoji') return add({ kind: 'emoji', at: onCapture(p), size: 44 * scale() });
    const at = onCapture(p);
    const lineWidth = Math.max(2, Math.round(3 * scale()));
    drawing =
      mode.value === 'pen'
        ? { kind: 'pen', points: [at], lineWidth }
        : mode.value === 'mosaic'
          ? { kind: 'mosaic', start: at, end: at }
          : { kind: mode.value, start: at, end: at, lineWidth };
  }

  /** Follows the pointer; answers whether a mark was being drawn. */
  function follow(p: Point): boolean {
    if (!drawing) return false;
    const at = onCapture(p);
    if (drawing.kind === 'pen') drawing.points.push(at);
    else if ('end' in drawing) drawing.end = at;
    redraw();
    return true;
  }

  function release(): void {
    if (!drawing) return;
    // A click without a drag leaves no dot behind.
    if (isWorthKeeping(drawing)) annotations.value = [...annotations.value, drawing];
    drawing = null;
    redraw();
  }

  /** Ends typing; the text becomes a mark when kept and not blank. */
  function closeText(keep: boolean): void {
    if (!text.active) return;
    text.active = false;
    const typed = text.value.trim();
    if (keep && typed) add({ kind: 'text', text: typed, at: { ...text.at }, size: Math.round(20 * scale()) });
  }

  function undo(): void {
    if (!annotations.value.length) return;
    annotations.value = annotations.value.slice(0, -1);
    redraw();
  }

  return { mode, annotations, text, shown, chooseTool, press, follow, release, closeText, undo };
}
