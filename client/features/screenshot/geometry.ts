// The selection on the editor's root, in CSS pixels: drawing, moving and resizing it, and where its tool bar
// and size label go.

export interface Point {
  x: number;
  y: number;
}

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Bounds {
  width: number;
  height: number;
}

export type Handle = 'nw' | 'n' | 'ne' | 'e' | 'se' | 's' | 'sw' | 'w';
export const HANDLES: readonly Handle[] = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'];

const MIN_SELECTION = 6;
const TOOLBAR_WIDTH = 404;
const TOOLBAR_HEIGHT = 52;

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

/** A selection exists once both sides reach the minimum; a smaller one is cleared on release. */
export const isSelection = (r: Rect | null): r is Rect => Boolean(r && r.w >= MIN_SELECTION && r.h >= MIN_SELECTION);

/** The rectangle spanned by where the press started and where the pointer is, kept inside the root. */
export function spanSelection(start: Point, point: Point, bounds: Bounds): Rect {
  const x = clamp(point.x, 0, bounds.width);
  const y = clamp(point.y, 0, bounds.height);
  return { x: Math.min(start.x, x), y: Math.min(start.y, y), w: Math.abs(x - start.x), h: Math.abs(y - start.y) };
}

/** The selection as it was at the press, moved by the pointer's travel and kept inside the root. */
export function moveSelection(from: Rect, travel: Point, bounds: Bounds): Rect {
  return {
    ...from,
    x: clamp(from.x + travel.x, 0, Math.max(0, bounds.width - from.w)),
    y: clamp(from.y + travel.y, 0, Math.max(0, bounds.height - from.h)),
  };
}

/** The selection with the edges of `handle` pulled to the pointer; no side shrinks below the minimum. */
export function resizeSelection(from: Rect, handle: Handle, point: Point, bounds: Bounds): Rect {
  let { x, y, w, h } = from;
  if (handle.includes('w')) {
    const right = x + w;
    x = clamp(point.x, 0, right - MIN_SELECTION);
    w = right - x;
  }
  if (handle.includes('e')) w = clamp(point.x - x, MIN_SELECTION, bounds.width - x);
  if (handle.includes('n')) {
    const bottom = y + h;
    y = clamp(point.y, 0, bottom - MIN_SELECTION);
    h = bottom - y;
  }
  if (handle.includes('s')) h = clamp(point.y - y, MIN_SELECTION, bounds.height - y);
  return { x, y, w, h };
}

export const contains = (r: Rect, p: Point) => p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;

/** Under the selection's right end, or above it when there is no room below. */
export function toolbarPosition(r: Rect, bounds: Bounds): { left: number; top: number } {
  const left = Math.max(6, Math.min(Math.max(6, r.x + r.w - TOOLBAR_WIDTH), bounds.width - (TOOLBAR_WIDTH + 6)));
  let top = r.y + r.h + 12;
  if (top + TOOLBAR_HEIGHT > bounds.height) top = Math.max(6, r.y - 60);
  return { left, top };
}

/** Above the selection's top left, or just inside it near the top of the screen. */
export function sizeLabel(r: Rect): { left: number; top: number; text: string } {
  return {
    left: r.x + 2,
    top: r.y < 26 ? r.y + 6 : r.y - 24,
    text: `${Math.round(r.w)} × ${Math.round(r.h)}`,
  };
}

/** The selection in canvas pixels, as the crop takes it. */
export function canvasRect(r: Rect, scale: number): Rect {
  return {
    x: Math.round(r.x * scale),
    y: Math.round(r.y * scale),
    w: Math.max(1, Math.round(r.w * scale)),
    h: Math.max(1, Math.round(r.h * scale)),
  };
}
